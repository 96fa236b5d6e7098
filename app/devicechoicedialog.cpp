#include "app/devicechoicedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

DeviceChoiceDialog::DeviceChoiceDialog(const QVector<HidDeviceInfo> &devices, QWidget *parent)
    : QDialog(parent)
    , m_devices(devices)
{
    setObjectName(QStringLiteral("deviceChoiceDialog"));
    setWindowTitle(QStringLiteral("Choose the processor"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("%1 devices with the processor's USB ids are attached. "
                                           "Which one is the processor?")
                                .arg(devices.size()),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("devices"));
    for (const HidDeviceInfo &device : devices)
        m_list->addItem(device.label());
    m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto *note = new QLabel(QStringLiteral("Nothing is written to it before it has answered "
                                           "as the processor does."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Use this one"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(460, 240);
}

QByteArray DeviceChoiceDialog::chosenPath() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_devices.size() ? m_devices.at(row).path : QByteArray();
}

QByteArray DeviceChoiceDialog::ask(QWidget *parent, const QVector<HidDeviceInfo> &devices)
{
    DeviceChoiceDialog dialog(devices, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPath() : QByteArray();
}
