#include "params/levelnode.h"

#include "params/addressids.h"
#include "params/wirevalue.h"
#include "widgets/volumeslider.h"

#include <QProgressBar>

#include <climits>
#include <cmath>

namespace {
constexpr int FloorDb = -150;

QString levelText(int level)
{
    return QStringLiteral("%1 dB").arg(level);
}
} // namespace

LevelNode::LevelNode(const BuildContext &context)
    : Node(context, QStringLiteral("Level"), NodeAddress(AddressId::Level))
    , m_editor(new QProgressBar)
    , m_level(FloorDb)
{
    readOnly = true;
    m_editor->setTextVisible(true);
    m_editor->setMinimum(FloorDb);
    m_editor->setMaximum(0);
    m_editor->setValue(FloorDb);
    m_editor->setFormat(levelText(FloorDb));
    placeEditor(m_editor);
    registerParam();
}

QByteArray LevelNode::valueBytes() const
{
    return QByteArray(4, '\0');
}

bool LevelNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    const double received = double(floatFromBytes(bytes));
    if (std::isnan(received))
        return true;
    if (received >= double(INT_MAX) + 1.0)
        return false;
    const int level = received < double(FloorDb) ? FloorDb : int(received);
    m_level = level;

    const bool wasBlocked = m_editor->blockSignals(true);
    m_editor->setValue(qBound(FloorDb, level, 0));
    m_editor->setFormat(levelText(level));
    if (m_meter)
        m_meter->setLevelSilently(double(level));
    m_editor->blockSignals(wasBlocked);
    return true;
}

void LevelNode::bindWidgets(VolumeSlider *meter)
{
    m_meter = meter;
}
