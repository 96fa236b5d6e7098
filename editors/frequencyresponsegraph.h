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
// Handles (optional) mark what the user can move on the plot, such as an
// equaliser band at its frequency and gain: dragged with the mouse, moved with
// the arrow keys once chosen with Tab, turned with the wheel while the graph
// has the focus. The graph only reports the moves; the owner decides what they
// do and places the handle again.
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

    struct Handle
    {
        QString name; // "EQ2", "High-pass"
        QColor colour;
        double frequencyHz = 1000.0;
        double gainDb = 0.0;
        bool visible = false;
        // Where it may go; equal gains keep it on one level.
        double minHz = 10.0;
        double maxHz = 30000.0;
        double minDb = 0.0;
        double maxDb = 0.0;
        QString valueText; // what a screen reader says of it
    };
    // Keyboard steps: a sixth of an octave and half a dB, with Shift a
    // forty-eighth and a tenth.
    static constexpr double octaveStep = 1.0 / 6.0;
    static constexpr double fineOctaveStep = 1.0 / 48.0;
    static constexpr double dbStep = 0.5;
    static constexpr double fineDbStep = 0.1;
    // How near (in pixels) a press must be to take a handle.
    static constexpr int handleRadius = 7;

    // Adds a hidden handle; returns its index. The graph takes the focus from
    // then on, so that Tab reaches the handles.
    int addHandle(const QString &name, const QColor &colour);
    int handleCount() const { return int(m_handles.size()); }
    const Handle &handle(int index) const { return m_handles.at(std::size_t(index)); }
    void setHandleColour(int index, const QColor &colour);
    void setHandleLimits(int index, double minHz, double maxHz, double minDb, double maxDb);
    // Places the handle (clamped to its limits) and shows or hides it.
    void setHandle(int index, double frequencyHz, double gainDb, bool visible,
                   const QString &valueText = QString());
    // The chosen handle, -1 for none.
    int currentHandle() const { return m_currentHandle; }
    void setCurrentHandle(int index);
    // Where the handle is drawn, in viewport pixels.
    QPoint handlePosition(int index) const;
    // The visible handle under a viewport point, -1 for none.
    int handleAt(const QPoint &viewportPoint) const;
    bool isDragging() const { return m_dragHandle >= 0; }

    // "1.00 kHz: -3.0 dB" for the curve nearest to a scene point (with the
    // curve's name when it has one); empty outside the plot or without curves.
    QString readoutAt(const QPointF &scenePoint) const;
    // The readout under the pointer, empty when none is shown.
    QString readoutText() const;

signals:
    // The user moved a handle there (already within its limits).
    void handleMoved(int index, double frequencyHz, double gainDb);
    // The wheel turned over a handle, in notches (positive away from the user).
    void handleTurned(int index, int notches);
    // A double-click on a handle, or Enter while it is chosen.
    void handleActivated(int index);
    // A drag of the handle is over (released, or cancelled with Escape).
    void handleDragFinished(int index);
    void currentHandleChanged(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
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
    void drawHandles(QPainter *painter) const;
    // The next visible handle after (or before) `from`; -1 when there is none.
    int nextVisibleHandle(int from, bool forward) const;
    // Clamps to the handle's limits and reports the move.
    void moveHandle(int index, double frequencyHz, double gainDb);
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
    std::vector<Handle> m_handles;
    int m_currentHandle = -1;
    int m_dragHandle = -1;
    // Where the dragged handle started, for Escape.
    double m_dragStartHz = 0.0;
    double m_dragStartDb = 0.0;
};
