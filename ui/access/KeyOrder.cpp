// Keys typed at speed under a screen reader reach the window in the order typed.
#include "ui/access/KeyOrder.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace novenar::ui {

namespace {

// Keys typed at speed under a screen reader. Qt's AT-SPI bridge holds every key back until the
// reader has seen it, then posts a copy of it to the window that had the focus when it was
// typed. Two things then went wrong:
// - The menu bar takes Alt from the key as typed, not from the copy, so Alt ran ahead of the
//   keys before it: their copies, coming between Alt's press and release, undid it, and with
//   Alt's own copy it closed the menu bar it had opened. So the menu bar is given Alt only as
//   a key reaches a widget, in its turn with every other key, with or without a bridge.
// - A copy sent to a window that has lost the focus since (a menu that closed) was lost; it
//   goes where the key would go now. When the reader is slow to answer, the bridge posts all
//   the keys it holds at once, so the next key may come before the window system has moved the
//   focus away from the closed menu.
class TKeyOrder final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Giving)
            return QObject::eventFilter(watched, event);
        const QEvent::Type type = event->type();
        if (type == QEvent::ApplicationDeactivate) {
            ReadersKeyDown = false;  // its release may go to another program
        } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            AltDown = false;
        } else if (type == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
            event->accept();  // not on to the widget's parents either
            return true;      // the menu bar's own early look at Alt
        } else if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_CapsLock)
                ReadersKeyDown = type == QEvent::KeyPress;
            if (ReadersKey(*key))
                return true;
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                QWindow* now = event->spontaneous() ? nullptr : KeyWindow();
                if (now && now != window) {
                    const std::unique_ptr<QEvent> copy(event->clone());
                    QCoreApplication::sendEvent(now, copy.get());
                    return true;
                }
            } else if (watched == FirstReceiver()) {
                if (type == QEvent::KeyPress) {
                    // Alt alone: a copy of the press, unlike the key as typed, has no Alt modifier yet.
                    AltDown = key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier
                        && !key->isAutoRepeat();
                } else if (key->key() == Qt::Key_Alt && AltDown) {
                    AltDown = false;
                    GiveAlt(static_cast<QWidget*>(watched));
                    event->accept();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A reader's own key that a menu would take as a choice, while a pop-up menu is open and a
    // reader listens: keypad Enter (Orca's where-am-I in its desktop layout), or Return, Enter
    // or Space with Insert or Caps Lock held (Orca's modifiers; Caps+Return is where-am-I in its
    // laptop layout). Orca 48 hears such keys through Qt's bridge while the menu holds the
    // keyboard, and lets them go on, so the menu would choose the item the reader was asked
    // about: the digit menu would write it, the File menu start a new board. Return alone
    // chooses; the arrows and Escape always go to the menu.
    bool ReadersKey(const QKeyEvent& key) const
    {
        if (!QAccessible::isActive() || !qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return false;
        const int k = key.key();
        if (k == Qt::Key_Enter && (key.modifiers() & Qt::KeypadModifier))
            return true;
        return ReadersKeyDown && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Select);
    }

    // The widget a window hands a key to, before it goes up to the widget's parents.
    static QObject* FirstReceiver()
    {
        if (QWidget* grabber = QWidget::keyboardGrabber())
            return grabber;
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

    // The window a key typed now would go to. Asked of the widgets first: a menu that has just
    // closed may still be the focus window until the window system says otherwise.
    static QWindow* KeyWindow()
    {
        if (auto* widget = qobject_cast<QWidget*>(FirstReceiver()))
            if (QWindow* window = widget->window()->windowHandle())
                return window;
        return QGuiApplication::focusWindow();
    }

    // Alt pressed and released with nothing between: the menu bar's own Alt, as Qt gives it.
    void GiveAlt(QWidget* to)
    {
        const QScopedValueRollback<bool> giving(Giving, true);
        // Qt reads a modifier key's own modifier flipped: this override reads as Alt with Alt held.
        QKeyEvent arm(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &arm);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &release);
    }

    bool AltDown = false;
    bool Giving = false;
    bool ReadersKeyDown = false;  // Insert or Caps Lock, held
};

}  // namespace

void InstallKeyOrder()
{
    static const bool installed = [] {
        qApp->installEventFilter(new TKeyOrder(qApp));
        return true;
    }();
    (void)installed;
}

}  // namespace novenar::ui
