// Answers the pop-up menu and the modal boxes from a timer while their loops run.
#pragma once

#include "tests/QtPrinting.h"

#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

namespace novenar::testing {

// What a person saw in a message box.
struct SeenMessage {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Buttons = 0;
    QRect Geometry;
};

// What a person saw in the digit menu.
struct SeenMenu {
    QPoint Position;
    QString Offered;  // "0123456789" with '.' for a disabled item
};

// A script of answers, each run on the next pop-up or modal window that shows up; one that
// shows up with no answer for it fails the test.
class Answerer : public QObject {
public:
    Answerer();
    ~Answerer();

    // Answers the next pop-up menu: records it, then chooses the item at `position` with
    // `button`, or closes the menu with Escape when position is -1.
    void ChooseInMenu(int position, Qt::MouseButton button = Qt::LeftButton);
    // Answers the next message box by pressing `key` (Enter by default).
    void CloseMessage(int key = Qt::Key_Return);
    // Answers the next file dialog by typing `name` and pressing Enter, or cancels it
    // with Escape when name is empty; in `folder`, when given, as if the user went there
    // first. Records the dialog's object name.
    void AnswerFileDialog(const QString& name, const QString& folder = {});
    // Answers the next modal widget with any action. The widget is closed if the action
    // leaves it open, unless `leaveOpen`: then the test must see to it.
    void Then(std::function<void(QWidget*)> action, bool leaveOpen = false);

    // Answers the next progress dialog, which shows only when a read takes a while: no
    // other answer is given to one. The dialog is left to the action.
    void AnswerProgress(std::function<void(QProgressDialog*)> action);

    bool Done() const { return Script.empty(); }
    // Drops the answers not given yet: for a window that may rightly never show.
    void Forget() { Script.clear(); }

    std::vector<SeenMenu> Menus;
    std::vector<SeenMessage> Messages;
    std::vector<QString> Dialogs;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();
    void Unexpected(QWidget* widget);

    QTimer Timer;
    struct Answer {
        Answer(std::function<void(QWidget*)> action, bool leaveOpen = false, bool forProgress = false)
            : Action(std::move(action)), LeaveOpen(leaveOpen), ForProgress(forProgress) {}
        std::function<void(QWidget*)> Action;
        bool LeaveOpen;
        bool ForProgress;
    };
    std::deque<Answer> Script;
    // The windows answered and still showing: an answer may open another inside its own.
    std::vector<QWidget*> Answering;
};

}  // namespace novenar::testing
