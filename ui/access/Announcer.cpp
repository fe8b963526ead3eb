// A notification for screen readers, said once a command is over and the window is active.
#include "ui/access/Announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace novenar::ui {

TAnnouncer::TAnnouncer(QWidget* window) : QObject(window), Window(window)
{
}

void TAnnouncer::Say(const QString& sentence)
{
    Sentences << sentence;
    Queue();
}

void TAnnouncer::SayMode(const QString& caption)
{
    // The menu's brackets would be read out as signs.
    Mode = QStringLiteral("Режим: %1.").arg(QString(caption).remove(u'(').remove(u')'));
    Queue();
}

// Said after the command: the event loop runs the flush once the command's handler is done.
void TAnnouncer::Queue()
{
    if (FlushQueued)
        return;
    FlushQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        FlushQueued = false;
        Flush();
    }, Qt::QueuedConnection);
}

// A reader follows only the active window's application, and while a box, a dialog or a menu
// is up it reads that: what is said waits until the window itself has the reader again.
void TAnnouncer::Flush()
{
    QStringList parts = Sentences;
    if (!Mode.isEmpty())
        parts << Mode;
    if (parts.isEmpty() || QApplication::activeWindow() != Window || QApplication::activePopupWidget()
        || (Ready && !Ready()))
        return;
    Sentences.clear();
    Mode.clear();
    SayNow(parts.join(u' '));
}

void TAnnouncer::SayNow(const QString& text)
{
    if (!QAccessible::isActive())  // nobody listens
        return;
    Spoken = text;
    // Readers speak a notification as it starts to show: the last one is hidden first.
    if (Showing) {
        QAccessibleEvent hidden(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
    }
    Showing = true;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace novenar::ui
