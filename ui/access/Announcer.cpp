// A notification for screen readers, said once a command is over and the window is active.
#include "ui/access/Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QWidget>

namespace novenar::ui {

namespace {

// What the window last said: a notification with no place on the screen.
class TAnnouncerAccessible final : public QAccessibleObject {
public:
    explicit TAnnouncerAccessible(TAnnouncer* announcer) : QAccessibleObject(announcer) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Announcer()->Text() : QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !Announcer()->Shown();
        state.offscreen = true;
        return state;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Announcer()->parent()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    TAnnouncer* Announcer() const { return static_cast<TAnnouncer*>(object()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* announcer = qobject_cast<TAnnouncer*>(object);
    return announcer ? new TAnnouncerAccessible(announcer) : nullptr;
}

}  // namespace

TAnnouncer::TAnnouncer(QWidget* window) : QObject(window), Window(window)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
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

QList<QObject*> TAnnouncingWindowAccessible::Listed() const
{
    QList<QObject*> listed = Extra();
    // Asked each time: the window may be asked for its interface before it has its announcer.
    auto* announcer = widget()->findChild<TAnnouncer*>(QString(), Qt::FindDirectChildrenOnly);
    if (announcer && announcer->Shown())
        listed << announcer;
    return listed;
}

int TAnnouncingWindowAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + static_cast<int>(Listed().size());
}

QAccessibleInterface* TAnnouncingWindowAccessible::child(int index) const
{
    const int own = QAccessibleWidget::childCount();
    const QList<QObject*> listed = Listed();
    if (index >= own && index - own < listed.size())
        return QAccessible::queryAccessibleInterface(listed[index - own]);
    return QAccessibleWidget::child(index);
}

int TAnnouncingWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int at = static_cast<int>(Listed().indexOf(child->object()));
    return at >= 0 ? QAccessibleWidget::childCount() + at : QAccessibleWidget::indexOfChild(child);
}

}  // namespace novenar::ui
