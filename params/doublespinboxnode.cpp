#include "params/doublespinboxnode.h"

#include "params/treewidget.h"
#include "params/wirevalue.h"
#include "widgets/customdoublespinbox.h"
#include "widgets/customslider.h"
#include "widgets/volumeslider.h"

#include <QJsonValue>

#include <climits>
#include <cmath>

int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

double roundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 9)
        return value;
    const double scale = std::pow(10.0, decimals);
    // Twelve significant digits drop the binary noise of the scaled value but
    // keep every digit a user could have written.
    const double scaled = QString::number(value * scale, 'g', 12).toDouble();
    return std::round(scaled) / scale;
}

double widenSingle(float value)
{
    if (!std::isfinite(value))
        return double(value);
    return QString::number(double(value), 'g', 7).toDouble();
}

DoubleSpinBoxNode::DoubleSpinBoxNode(const BuildContext &context, const QString &name,
                                     NodeAddress address, const SpinBoxParameters &parameters)
    : Node(context, name, address)
    , m_editor(new CustomDoubleSpinBox)
    , m_tree(context.tree)
    , m_parameters(parameters)
{
    configure(m_editor);
    placeEditor(m_editor);
    registerParam();
    m_editor->setProperty("paramIndex", paramIndex);
    if (m_tree)
        QObject::connect(m_editor, &CustomDoubleSpinBox::editingFinishedWithValue, m_tree,
                         &TreeWidget::onDoubleSpinBoxValueChanged);
}

void DoubleSpinBoxNode::configure(CustomDoubleSpinBox *spinBox) const
{
    const bool wasBlocked = spinBox->blockSignals(true);
    spinBox->setRange(m_parameters.minimum, m_parameters.maximum);
    spinBox->setSingleStep(m_parameters.step);
    spinBox->setValue(m_parameters.initialValue);
    spinBox->setSuffix(m_parameters.suffix);
    spinBox->setDecimals(m_parameters.decimals);
    spinBox->blockSignals(wasBlocked);
}

QByteArray DoubleSpinBoxNode::valueBytes() const
{
    return floatToBytes(float(value()));
}

bool DoubleSpinBoxNode::setFromBytes(const QByteArray &bytes)
{
    if (bytes.size() != 4)
        return false;
    const float received = floatFromBytes(bytes);
    if (std::isnan(received))
        return false;
    setValueSilently(widenSingle(received));
    return true;
}

void DoubleSpinBoxNode::writeJson(QJsonObject &parentObject) const
{
    parentObject.insert(name, value());
}

void DoubleSpinBoxNode::readJson(const QJsonObject &parentObject)
{
    const QJsonValue json = parentObject.value(name);
    if (json.isDouble())
        setValueSilently(json.toDouble());
}

double DoubleSpinBoxNode::value() const
{
    return m_editor->value();
}

void DoubleSpinBoxNode::setValueSilently(double newValue)
{
    if (std::isnan(newValue))
        return;
    // Clamped here already so the editor never formats an absurd number; the
    // rounding is done here too, as a user reads the number.
    const double bounded = qBound(m_parameters.minimum, newValue, m_parameters.maximum);
    m_editor->setValueSilently(roundToDecimals(bounded, m_parameters.decimals));
    const double shown = m_editor->value();
    if (m_mirrorSpinBox)
        m_mirrorSpinBox->setValueSilently(shown);
    if (m_mirrorVolumeSlider)
        m_mirrorVolumeSlider->setValueSilently(shown);
    if (m_mirrorSlider)
        m_mirrorSlider->setValueSilently(truncateToInt(shown));
}

void DoubleSpinBoxNode::bindSpinBox(CustomDoubleSpinBox *spinBox)
{
    m_mirrorSpinBox = spinBox;
    configure(spinBox);
    spinBox->setValueSilently(value());
    spinBox->setProperty("paramIndex", paramIndex);
    QObject::connect(m_editor, &CustomDoubleSpinBox::editingFinishedWithValue, spinBox,
                     &CustomDoubleSpinBox::setValueSilently);
    QObject::connect(spinBox, &CustomDoubleSpinBox::editingFinishedWithValue, m_editor,
                     &CustomDoubleSpinBox::setValueSilently);
    if (m_tree)
        QObject::connect(spinBox, &CustomDoubleSpinBox::editingFinishedWithValue, m_tree,
                         &TreeWidget::onDoubleSpinBoxValueChanged);
}

void DoubleSpinBoxNode::bindWidgets(CustomDoubleSpinBox *spinBox, VolumeSlider *slider)
{
    if (spinBox)
        bindSpinBox(spinBox);
    if (!slider)
        return;
    m_mirrorVolumeSlider = slider;
    slider->setValueSilently(value());
    slider->setProperty("paramIndex", paramIndex);
    QObject::connect(m_editor, &CustomDoubleSpinBox::editingFinishedWithValue, slider,
                     &VolumeSlider::setValueSilently);
    QObject::connect(slider, &VolumeSlider::editingFinishedWithValue, m_editor,
                     &CustomDoubleSpinBox::setValueSilently);
    if (spinBox) {
        QObject::connect(slider, &VolumeSlider::editingFinishedWithValue, spinBox,
                         &CustomDoubleSpinBox::setValueSilently);
        QObject::connect(spinBox, &CustomDoubleSpinBox::editingFinishedWithValue, slider,
                         &VolumeSlider::setValueSilently);
    }
    if (m_tree)
        QObject::connect(slider, &VolumeSlider::editingFinishedWithValue, m_tree,
                         &TreeWidget::onDoubleSpinBoxValueChanged);
}

void DoubleSpinBoxNode::bindWidgets(CustomDoubleSpinBox *spinBox, CustomSlider *slider)
{
    if (spinBox)
        bindSpinBox(spinBox);
    if (!slider)
        return;
    m_mirrorSlider = slider;
    slider->setValueSilently(truncateToInt(value()));
    slider->setProperty("paramIndex", paramIndex);
    auto toSlider = [slider](double v) {
        slider->setValueSilently(truncateToInt(v));
    };
    QObject::connect(m_editor, &CustomDoubleSpinBox::editingFinishedWithValue, slider, toSlider);
    QObject::connect(slider, &CustomSlider::editingFinishedWithValue, m_editor,
                     &CustomDoubleSpinBox::setValueSilently);
    if (spinBox) {
        QObject::connect(slider, &CustomSlider::editingFinishedWithValue, spinBox,
                         &CustomDoubleSpinBox::setValueSilently);
        QObject::connect(spinBox, &CustomDoubleSpinBox::editingFinishedWithValue, slider, toSlider);
    }
    if (m_tree)
        QObject::connect(slider, &CustomSlider::editingFinishedWithValue, m_tree,
                         &TreeWidget::onDoubleSpinBoxValueChanged);
}
