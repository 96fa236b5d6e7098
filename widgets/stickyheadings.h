#pragma once

#include <QObject>

class QGridLayout;
class QScrollArea;

// Keeps the first row and the first column of a grid inside a scroll area in
// view: the column headings stay at the top and the row headings at the left
// while the cells scroll beneath them. The heading widgets stay in the grid;
// they are only drawn at the scrolled-to edge, so they need an opaque
// background of their own. While cells pass beneath a heading, its "stuck"
// property names the edge they pass under ("left", "top" or "both" for the
// corner; empty otherwise), for the style sheet to draw.
class StickyHeadings : public QObject
{
    Q_OBJECT

public:
    StickyHeadings(QScrollArea *area, QGridLayout *grid);

    // Puts the headings where the scroll bars say; also after every layout.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *m_area;
    QGridLayout *m_grid;
};
