#include "widgets/customcombobox.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

CustomComboBox::CustomComboBox(QWidget *parent)
    : QComboBox(parent)
{ }

CustomComboBox::~CustomComboBox()
{
    // The frame belongs to the window, which may outlive this box.
    delete m_popupFrame;
}

void CustomComboBox::setCustomPopup(bool customPopup)
{
    m_customPopup = customPopup;
}

void CustomComboBox::setPopupClassPrefix(const QString &prefix)
{
    m_popupClassPrefix = prefix;
}

void CustomComboBox::setCurrentIndexSilently(int index)
{
    const bool wasBlocked = blockSignals(true);
    setCurrentIndex(index);
    blockSignals(wasBlocked);
}

QList<QPushButton *> CustomComboBox::popupButtons() const
{
    QList<QPushButton *> buttons;
    for (const QPointer<QPushButton> &button : m_popupButtons) {
        if (button)
            buttons.append(button);
    }
    return buttons;
}

void CustomComboBox::buildPopup()
{
    m_popupFrame = new QFrame(window(), Qt::Popup | Qt::NoDropShadowWindowHint);
    m_popupFrame->setMinimumWidth(width());
    m_popupFrame->setMinimumHeight(0);
    m_popupFrame->setProperty("className", m_popupClassPrefix + "frame");
    m_popupLayout = new QVBoxLayout(m_popupFrame);
    m_popupLayout->setContentsMargins(0, 0, 0, 0);
    m_popupLayout->setSpacing(0);
    for (int i = 0; i < count(); ++i) {
        auto *button = new QPushButton(itemText(i), m_popupFrame);
        button->setCheckable(true);
        button->setProperty("itemIndex", i);
        button->setProperty("className", m_popupClassPrefix + "button");
        connect(button, &QPushButton::clicked, this, &CustomComboBox::onPopupButtonClicked);
        button->installEventFilter(this);
        m_popupButtons.append(button);
        m_popupLayout->addWidget(button);
    }
}

void CustomComboBox::showPopup()
{
    if (!m_customPopup) {
        QComboBox::showPopup();
        return;
    }
    if (!m_popupFrame)
        buildPopup();
    for (const QPointer<QPushButton> &button : m_popupButtons) {
        if (button)
            button->setChecked(button->property("itemIndex").toInt() == currentIndex());
    }
    m_popupFrame->adjustSize();
    m_popupFrame->move(popupPosition(m_popupFrame->size()));
    m_popupFrame->show();
    // The keys start from the current entry, as in a list pop-up.
    for (const QPointer<QPushButton> &button : m_popupButtons) {
        if (button && button->isChecked())
            button->setFocus(Qt::PopupFocusReason);
    }
}

// Over the box's top-left corner, pushed back onto the screen where the list
// would leave it (a preset list near the bottom edge opens upwards).
QPoint CustomComboBox::popupPosition(const QSize &popupSize) const
{
    QPoint position = mapToGlobal(QPoint(0, 0));
    const QScreen *boxScreen = screen();
    if (!boxScreen)
        return position;
    const QRect available = boxScreen->availableGeometry();
    position.setX(
        qMax(available.left(), qMin(position.x(), available.right() + 1 - popupSize.width())));
    position.setY(
        qMax(available.top(), qMin(position.y(), available.bottom() + 1 - popupSize.height())));
    return position;
}

void CustomComboBox::hidePopup()
{
    if (!m_customPopup) {
        QComboBox::hidePopup();
        return;
    }
    if (m_popupFrame)
        m_popupFrame->hide();
}

void CustomComboBox::onPopupButtonClicked()
{
    hidePopup();
    const QObject *button = sender();
    if (!button)
        return;
    bool ok = false;
    const int index = button->property("itemIndex").toInt(&ok);
    if (ok && 0 <= index && index < count())
        setCurrentIndex(index);
}

void CustomComboBox::keyPressEvent(QKeyEvent *event)
{
    if (isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Alt with an arrow opens the list.
        if (alt) {
            QComboBox::keyPressEvent(event);
            return;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        // Typed letters would choose the first entry they begin.
        if (event->text().isEmpty() || !event->text().at(0).isPrint()
            || event->key() == Qt::Key_Space) {
            QComboBox::keyPressEvent(event);
            return;
        }
        break;
    }
    event->ignore();
}

void CustomComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore(); // to the scroll area beneath
}

bool CustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *entry = qobject_cast<QPushButton *>(watched);
        if (entry && m_popupButtons.contains(entry)
            && popupKey(entry, static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool CustomComboBox::popupKey(QPushButton *entry, int key)
{
    const QList<QPushButton *> entries = popupButtons();
    const int at = entries.indexOf(entry);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Moves the mark only; nothing is chosen before Return or Space.
        const int next = qBound(0, at + (key == Qt::Key_Down ? 1 : -1), entries.size() - 1);
        entries.at(next)->setFocus(Qt::PopupFocusReason);
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        entries.at(key == Qt::Key_Home ? 0 : entries.size() - 1)->setFocus(Qt::PopupFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        entry->click();
        return true;
    case Qt::Key_Escape:
        hidePopup();
        return true;
    default:
        return false;
    }
}
