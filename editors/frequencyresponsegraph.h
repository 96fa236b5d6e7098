#pragma once

#include <QGraphicsView>
#include <QPen>
#include <QPointF>

#include <array>
#include <vector>

class CurveSegmentsItem;
class QGraphicsItemGroup;
class QGraphicsScene;
class QGraphicsTextItem;

// Response curves over a dB / log-frequency grid, with an optional phase overlay.
// Scene coordinates: x = log10 of the frequency, y = dB (the view flips y so dB grow
// upwards). Each curve keeps its magnitude and its phase segments in two scene items.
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

    // Scene y of a phase in degrees: -180..+180 span bottom..top, phases above +180 land
    // above the top (not wrapped).
    static double phaseToSceneY(double phase, double bottom, double phaseScale);

    int curveCount() const { return int(m_curves.size()); }
    int currentCurve() const { return m_current; }
    QPen curvePen(int index) const;
    const CurveSegmentsItem *magnitudeSegments(int index) const;
    const CurveSegmentsItem *phaseSegments(int index) const;
    QGraphicsItemGroup *phaseOverlay() const { return m_phaseGroup; }
    QGraphicsTextItem *phaseLabel(int index) const;
    double bottom() const { return m_bottom; }
    double phaseScale() const { return m_phaseScale; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Curve
    {
        CurveSegmentsItem *magnitude = nullptr;
        CurveSegmentsItem *phase = nullptr;
        QPen pen;
        bool firstPoint = true;
        double lastX = 0.0;
        double lastY = 0.0;
    };

    Curve makeCurve(const QPen &pen);
    void renewItems(Curve &curve);
    void placePhaseLabels();

    QGraphicsScene *m_scene = nullptr;
    double m_bottom = 0.0;
    double m_phaseScale = 0.0;
    int m_phaseState = 0;
    QPointF m_phaseAnchor;
    std::array<QGraphicsTextItem *, 3> m_phaseLabels {};
    QGraphicsItemGroup *m_phaseGroup = nullptr;
    std::vector<Curve> m_curves;
    int m_current = 0;
};
