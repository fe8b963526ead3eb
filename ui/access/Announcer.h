// What the window says to a screen reader without moving its focus: a mode, a new board, a save.
#pragma once

#include <QAccessibleWidget>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QWidget;

namespace novenar::ui {

// One thing said, a notification of its own: a reader that keeps names in a cache, or drops
// an event for an object when a later one of the same kind comes from it (Orca 48 does both),
// would otherwise hear an earlier text, or only the last of two said in a row.
class TNotice final : public QObject {
    Q_OBJECT

public:
    TNotice(QObject* announcer, const QString& text) : QObject(announcer), Text(text) {}

    const QString Text;
    bool Showing = true;
};

// A notification that screen readers speak as it shows (Orca speaks a notification whatever
// has the focus), so that the cells never need the focus to be heard.
class TAnnouncer final : public QObject {
    Q_OBJECT

public:
    // window is the window it speaks for; the announcer is its child.
    explicit TAnnouncer(QWidget* window);

    // What a command did, said once the command is over and the window is the active one,
    // all of it in one utterance, in the order said.
    void Say(const QString& sentence);
    // The mode the command left the board in: only the last one counts, said after the rest.
    void SayMode(const QString& caption);
    // Says what waits, if the window can be heard now. Called after the board has told the
    // reader which cell has the focus: a reader that has fallen behind drops notifications
    // queued before a later change of focus (Orca does, when more than 50 events wait).
    void Flush();
    // Says it at once, whatever is up: for a menu of the window's own, saying whose it is.
    void SayNow(const QString& text);

    // Whether the reader is back where the player was; until then what is said waits, since a
    // reader cuts a notification short when the focus it then hears of moves.
    std::function<bool()> Ready;

    // What shows now, if anything has been said.
    TNotice* Shown() const { return Notices.empty() ? nullptr : Notices.back(); }

signals:
    // Something was said, whether or not a reader listens.
    void Said(const QString& text);

private:
    void Queue();

    QWidget* Window;
    QStringList Sentences;
    QString Mode;
    std::deque<TNotice*> Notices;  // the last few, kept for a reader that reads them late
    bool FlushQueued = false;
};

// A window as screen readers see it, with the things it shows that Qt leaves out of its
// children listed after them: Extra(), then the notification of its announcer (a child of it)
// once there is one.
class TAnnouncingWindowAccessible : public QAccessibleWidget {
public:
    TAnnouncingWindowAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    // What else the window shows, before the notification.
    virtual QList<QObject*> Extra() const { return {}; }

private:
    QList<QObject*> Listed() const;
};

}  // namespace novenar::ui
