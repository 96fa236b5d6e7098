#pragma once

class CustomComboBox;
class QBoxLayout;
class QScrollArea;
class QString;
class QWidget;

// What the window's pages share in how their widgets look.
namespace PageSupport {

// The themed pop-up that the preset list at the top shows, for any list.
void useCustomPopup(CustomComboBox *list);

// A page's grid or row of strips scrolls on the theme's own background, with
// no Tab stop of its own and no focus from a click on its background: a
// focused control scrolls itself into view.
void makeTransparent(QScrollArea *area);

// A page whose form is made when first shown: `page` is named `<prefix>Tab`
// and gets an empty column, `<prefix>PageLayout`, for the form.
QBoxLayout *addFormColumn(QWidget *page, const QString &prefix);

// A transparent scroll area filling `page`, named `<prefix>ScrollArea`, around
// a widget named `<prefix>Contents` that is still to get its layout.
QScrollArea *addScrollArea(QWidget *page, const QString &prefix);

// A page of strips: a scroll area filling `page` around a row, named
// `<prefix>ScrollArea`, `<prefix>Contents` and `rowName`. Returns the row; the
// strips go into its parent widget.
QBoxLayout *addStripRow(QWidget *page, const QString &prefix, const QString &rowName);

} // namespace PageSupport
