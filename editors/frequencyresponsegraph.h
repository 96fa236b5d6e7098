#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QPen>
#include <QPointF>
#include <QStringList>

#include <array>
#include <vector>

class CurveSegmentsItem;
class QGraphicsItemGroup;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsTextItem;
class QLabel;

// Response curves over a dB / log-frequency grid, with an optional phase overlay.
// Scene coordinates: x = log10 of the frequency, y = dB (the view flips y so dB grow
// upwards). Each curve keeps its magnitude and its phase segments in two scene items.
//
// The plot sits inside margins that hold the axis labels: dB on the left, the
// frequencies above, the phase in degrees on the right, so no grid line runs
// through a label. Colours follow the graph's background (light or dark theme):
// a curve whose colour would not stand out is drawn in a readable shade of it.
class FrequencyResponseGraph : public QGraphicsView
{
    Q_OBJECT

public:
    explicit FrequencyResponseGraph(QWidget *parent = nullptr);
    ~FrequencyResponseGraph() override;

    // Builds grid lines, labels and the (hidden) phase overlay; call once.
    void setupAxes(int bottom, int top, int step);

    void addCurve(const QPen &pen);
    // An index outside the list selects curve 0.
    void selectCurve(int index);
    void setCurrentPen(const QPen &pen);
    // Empties the current curve; the next point starts it afresh.
    void clearCurve();
    // Extends the current curve by (x, y) = (log10 Hz, dB); the phase in degrees is drawn
    // when hasPhase is set.
    void addPoint(double x, double y, double phase, bool hasPhase);
    // The name the legend and the readout give the curve; an empty name keeps
    // it out of the legend.
    void setCurveLabel(int index, const QString &label);
    QString curveLabel(int index) const;
    // What the curve is, in words ("high-pass, Butterworth 24 dB/oct, 80 Hz"),
    // for the spoken summary.
    void setCurveDescription(int index, const QString &description);
    QString curveDescription(int index) const;
    // "80.0 Hz", "250 Hz", "1.00 kHz", "12.5 kHz", as the readout gives them.
    static QString frequencyText(double hz);
    // The frequencies in Hz where the curve crosses -3 dB, low to high.
    QList<double> crossingsAt3Db(int index) const;
    // One sentence per drawn curve: its name, its description and where it
    // crosses -3 dB. What a screen reader gives instead of the picture.
    QString summaryText() const;

    // Scene y of a phase in degrees: -180..+180 span bottom..top, phases above +180 land
    // above the top (not wrapped).
    static double phaseToSceneY(double phase, double bottom, double phaseScale);

    int curveCount() const { return int(m_curves.size()); }
    int currentCurve() const { return m_current; }
    // The pen as given; the curve is drawn in shownPen().
    QPen curvePen(int index) const;
    QPen shownPen(int index) const;
    const CurveSegmentsItem *magnitudeSegments(int index) const;
    const CurveSegmentsItem *phaseSegments(int index) const;
    QGraphicsItemGroup *phaseOverlay() const { return m_phaseGroup; }
    QGraphicsTextItem *phaseLabel(int index) const;
    // The dB, frequency and phase labels in that order.
    QList<QGraphicsTextItem *> axisLabels() const;
    QList<QGraphicsLineItem *> gridLines() const { return m_gridLines; }
    double bottom() const { return m_bottom; }
    double phaseScale() const { return m_phaseScale; }
    // The plot area in viewport pixels.
    QRect plotRect() const;

    // What the graph is drawn on, and the colour of its labels.
    QColor backgroundColour() const;
    QColor labelColour() const;

    // "1.00 kHz: -3.0 dB" for the curve nearest to a scene point (with the
    // curve's name when it has one); empty outside the plot or without curves.
    QString readoutAt(const QPointF &scenePoint) const;
    // The readout under the pointer, empty when none is shown.
    QString readoutText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    struct Curve
    {
        CurveSegmentsItem *magnitude = nullptr;
        CurveSegmentsItem *phase = nullptr;
        QPen pen;
        QString label;
        QString description;
        bool firstPoint = true;
        double lastX = 0.0;
        double lastY = 0.0;
    };
    enum class Axis { Db, Frequency, Phase };
    struct AxisLabel
    {
        QGraphicsTextItem *item = nullptr;
        Axis axis = Axis::Db;
        double value = 0.0; // dB, log10 Hz or scene y of the phase
    };

    Curve makeCurve(const QPen &pen, int index);
    void renewItems(Curve &curve, int index);
    QGraphicsTextItem *addAxisLabel(const QString &text, Axis axis, double value);
    void fitPlot();
    void placeLabels();
    void hideCrowdedFrequencyLabels();
    void applyColours();
    QPen penOnBackground(const QPen &pen) const;
    // Scene y of the curve at scene x; false where it has no segment.
    static bool curveYAt(const CurveSegmentsItem *segments, double x, double *y);

    QGraphicsScene *m_scene = nullptr;
    // The plot in scene coordinates; every curve is clipped to it.
    QRectF m_plot;
    double m_bottom = 0.0;
    double m_top = 0.0;
    double m_phaseScale = 0.0;
    int m_phaseState = 0;
    QPointF m_phaseAnchor;
    std::array<QGraphicsTextItem *, 5> m_phaseLabels {};
    QGraphicsItemGroup *m_phaseGroup = nullptr;
    QGraphicsRectItem *m_frame = nullptr;
    QList<QGraphicsLineItem *> m_gridLines;
    QList<QGraphicsLineItem *> m_phaseLines;
    std::vector<AxisLabel> m_axisLabels;
    std::vector<Curve> m_curves;
    int m_current = 0;
    QLabel *m_readout = nullptr;
};
