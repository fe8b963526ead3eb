// A notification for screen readers, said once a command is over and the window is active.
#include "ui/access/Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QWidget>

#include <cstddef>

namespace novenar::ui {

namespace {

// Something the window said: a notification with no place on the screen.
class TNoticeAccessible final : public QAccessibleObject {
public:
    explicit TNoticeAccessible(TNotice* notice) : QAccessibleObject(notice) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Notice()->Text : QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !Notice()->Showing;
        state.offscreen = true;
        return state;
    }
    // The window: the notice is the announcer's child, the announcer the window's.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Notice()->parent()->parent()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    TNotice* Notice() const { return static_cast<TNotice*>(object()); }
};

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* notice = qobject_cast<TNotice*>(object);
    return notice ? new TNoticeAccessible(notice) : nullptr;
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
    emit Said(text);
    if (!QAccessible::isActive())  // nobody listens
        return;
    // Readers speak a notification as it starts to show: the last one is hidden first.
    if (TNotice* last = Shown()) {
        last->Showing = false;
        QAccessibleEvent hidden(last, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
    }
    constexpr std::size_t Kept = 8;  // far more than a reader falls behind by
    if (Notices.size() == Kept) {
        delete Notices.front();
        Notices.pop_front();
    }
    Notices.push_back(new TNotice(this, text));
    QAccessibleEvent shown(Notices.back(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

QList<QObject*> TAnnouncingWindowAccessible::Listed() const
{
    QList<QObject*> listed = Extra();
    // Asked each time: the window may be asked for its interface before it has its announcer.
    auto* announcer = widget()->findChild<TAnnouncer*>(QString(), Qt::FindDirectChildrenOnly);
    if (TNotice* notice = announcer ? announcer->Shown() : nullptr)
        listed << notice;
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
