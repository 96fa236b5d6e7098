#include "app/devicestatuspanel.h"

#include "device/devicelink.h"
#include "params/node.h"
#include "params/paramtree.h"
#include "params/screennames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace {

// Wider failures are cut in the middle; the tool tip has them whole.
constexpr int MaxFailureWidth = 620;
constexpr int ProgressBarWidth = 140;

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Parameter paths hold channel labels from the device: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// What the status bar says while edits wait for the device; empty when none does.
QString unwrittenText(int count)
{
    if (count <= 0)
        return QString();
    return count == 1 ? QStringLiteral("1 change not written to the device")
                      : QStringLiteral("%1 changes not written to the device").arg(count);
}

} // namespace

QString DeviceStatusPanel::writeFailureText(const QString &parameter, int status)
{
    if (status == DeviceLink::NoAnswer)
        return QStringLiteral("%1: no answer; kept and sent when the device answers")
            .arg(parameter);
    return QStringLiteral("%1: refused by the device (error %2), back to the device's value")
        .arg(parameter)
        .arg(status);
}

QString DeviceStatusPanel::stateText(const State &state)
{
    if (!state.connected) {
        if (state.unwritten > 0)
            return state.unwritten == 1
                ? QStringLiteral("No processor connected — 1 change kept for it")
                : QStringLiteral("No processor connected — %1 changes kept for it")
                      .arg(state.unwritten);
        return QStringLiteral(
            "No processor connected — changes are kept and can be sent when it connects");
    }
    // The progress says what happens meanwhile.
    if (state.passRunning)
        return QString();
    if (!state.verified)
        return QStringLiteral("Not every setting was read; reading again");
    if (state.writing > 0)
        return state.writing == 1 ? QStringLiteral("Writing 1 change…")
                                  : QStringLiteral("Writing %1 changes…").arg(state.writing);
    if (state.unwritten > 0)
        return unwrittenText(state.unwritten);
    return state.lastPassWasRead ? QStringLiteral("Settings read from the device")
                                 : QStringLiteral("All changes on the device");
}

QString DeviceStatusPanel::progressText(int kind, int done, int total)
{
    return (kind == DeviceLink::Reading ? QStringLiteral("Reading %1 of %2")
                                        : QStringLiteral("Writing %1 of %2"))
        .arg(done)
        .arg(total);
}

DeviceStatusPanel::DeviceStatusPanel(DeviceLink *link, const ParamTree *tree, QWidget *parent)
    : QWidget(parent)
    , m_link(link)
    , m_tree(tree)
{
    setObjectName(QStringLiteral("deviceStatusPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_failure = plainLabel(this);
    m_failure->setObjectName(QStringLiteral("failureLabel"));
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("dismissFailureButton"));
    m_dismiss->setText(QStringLiteral("OK"));
    m_dismiss->setToolTip(QStringLiteral("I have read it"));
    m_progressLabel = plainLabel(this);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(ProgressBarWidth);
    m_state = plainLabel(this);
    m_state->setObjectName(QStringLiteral("deviceStateLabel"));
    for (QWidget *part : parts()) {
        row->addWidget(part);
        part->hide();
    }
    fixHeight();

    connect(m_dismiss, &QToolButton::clicked, this, &DeviceStatusPanel::dismissFailure);
    connect(link, &DeviceLink::writeFailed, this, &DeviceStatusPanel::onWriteFailed);
    connect(link, &DeviceLink::notice, this, &DeviceStatusPanel::showFailure);
    connect(link, &DeviceLink::progress, this, &DeviceStatusPanel::onProgress);
    connect(link, &DeviceLink::readAllFinished, this, [this] { onPassEnded(true); });
    connect(link, &DeviceLink::writeAllFinished, this, [this] { onPassEnded(false); });
    connect(link, &DeviceLink::writesOnTheirWayChanged, this,
            &DeviceStatusPanel::onWritesOnTheirWay);
    connect(link, &DeviceLink::connectionStatusChanged, this, &DeviceStatusPanel::refreshState);
    connect(link, &DeviceLink::unwrittenChanged, this, [this](int count) {
        m_shown.unwritten = count;
        refreshState();
    });
    refreshState();
}

QList<QWidget *> DeviceStatusPanel::parts() const
{
    return {m_failure, m_dismiss, m_progressLabel, m_progressBar, m_state};
}

// As tall as the tallest part, shown or not: the status bar keeps its height
// when the progress bar or the dismiss button comes and goes, and the window
// above it does not jump.
void DeviceStatusPanel::fixHeight()
{
    // The bar of a running read is no taller than a line of text with its
    // button: it must not be what sets the height.
    int height = 0;
    for (QWidget *part : parts()) {
        part->ensurePolished();
        if (part != m_progressBar)
            height = qMax(height, part->sizeHint().height());
    }
    m_progressBar->setMaximumHeight(height);
    setFixedHeight(height);
}

void DeviceStatusPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // After the parts have taken the new style too.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &DeviceStatusPanel::fixHeight, Qt::QueuedConnection);
}

QString DeviceStatusPanel::stateText() const
{
    return m_state->isHidden() ? QString() : m_state->text();
}

QString DeviceStatusPanel::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->toolTip();
}

QString DeviceStatusPanel::progressText() const
{
    return m_progressLabel->isHidden() ? QString() : m_progressLabel->text();
}

int DeviceStatusPanel::progressValue() const
{
    return m_progressBar->isHidden() ? -1 : m_progressBar->value();
}

void DeviceStatusPanel::showFailure(const QString &text)
{
    m_failures.append(text);
    // The parameter comes first and the count of earlier failures last: the
    // end of the text gives way when it is too wide.
    const QString more = m_failures.size() > 1
        ? QStringLiteral(" (and %1 more)").arg(m_failures.size() - 1)
        : QString();
    const QFontMetrics metrics = m_failure->fontMetrics();
    m_failure->setText(
        metrics.elidedText(text, Qt::ElideRight, MaxFailureWidth - metrics.horizontalAdvance(more))
        + more);
    m_failure->setToolTip(m_failures.join(QLatin1Char('\n')));
    m_failure->show();
    m_dismiss->show();
}

void DeviceStatusPanel::dismissFailure()
{
    m_failures.clear();
    m_failure->clear();
    m_failure->setToolTip(QString());
    m_failure->hide();
    m_dismiss->hide();
}

void DeviceStatusPanel::onWriteFailed(int paramIndex, int status)
{
    const Node *node = m_tree->nodeAt(ParamTree::AllParams, paramIndex);
    // The channel as its strip names it: "Out 3 label (Output 3)/Volume".
    showFailure(
        writeFailureText(node ? ScreenNames::path(*m_tree, node) : QStringLiteral("?"), status));
}

void DeviceStatusPanel::onProgress(int kind, int done, int total)
{
    m_shown.passRunning = true;
    m_progressLabel->setText(progressText(kind, done, total));
    m_progressBar->setRange(0, total);
    m_progressBar->setValue(done);
    m_progressLabel->show();
    m_progressBar->show();
    refreshState();
}

void DeviceStatusPanel::onPassEnded(bool read)
{
    m_shown.passRunning = false;
    m_shown.lastPassWasRead = read;
    m_progressLabel->hide();
    m_progressBar->hide();
    refreshState();
}

void DeviceStatusPanel::onWritesOnTheirWay(int count)
{
    // Once something is written the screen no longer just shows a read.
    if (count > 0)
        m_shown.lastPassWasRead = false;
    m_shown.writing = count;
    refreshState();
}

void DeviceStatusPanel::refreshState()
{
    m_shown.connected = m_link->isConnected();
    m_shown.verified = m_link->isVerified();
    const QString text = stateText(m_shown);
    m_state->setText(text);
    m_state->setVisible(!text.isEmpty());
}
