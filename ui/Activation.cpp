// Activates a window that has the system's focus but was left inactive by Qt.
#include "Activation.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace novenar::ui {

namespace {

class TFocusFollower final : public QObject {
public:
    explicit TFocusFollower(QWidget* window) : QObject(window), Window(window)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { Later(); });
    }

protected:
    // The pop-up that held the activation back has gone.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            watched->removeEventFilter(this);
            Later();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Later() { QMetaObject::invokeMethod(this, &TFocusFollower::Check, Qt::QueuedConnection); }

    void Check()
    {
        if (!Window->isVisible() || QGuiApplication::focusWindow() != Window->windowHandle()
            || QApplication::activeWindow() == Window)
            return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->installEventFilter(this);
            return;
        }
        QApplication::setActiveWindow(Window);
    }

    QWidget* Window;
};

}  // namespace

void FollowTheSystemFocus(QWidget* window)
{
    new TFocusFollower(window);
}

}  // namespace novenar::ui
