// Answers the pop-up menu and the modal boxes from a timer while their loops run.
#include "Answerer.h"

#include "Pointer.h"
#include "ui/dialog/Chooser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace novenar::testing {

Answerer::Answerer()
{
    Timer.setInterval(5);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
    Timer.start();
}

Answerer::~Answerer() = default;

void Answerer::ChooseInMenu(int position, Qt::MouseButton button)
{
    Script.emplace_back([this, position, button](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        ASSERT_NE(menu, nullptr) << "expected the digit menu, got " << qPrintable(widget->metaObject()->className());
        SeenMenu seen;
        seen.Position = menu->pos();
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i)
            seen.Offered += items[i]->isEnabled() ? QChar(u'0' + i) : QChar(u'.');
        Menus.push_back(seen);
        if (position < 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        ClickAt(menu, menu->actionGeometry(items[position]).center(), button);
    });
}

void Answerer::CloseMessage(int key)
{
    Script.emplace_back([this, key](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << qPrintable(widget->metaObject()->className());
        Messages.push_back({box->windowTitle(), box->text(), box->icon(),
                            static_cast<int>(box->buttons().size()), box->frameGeometry()});
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
}

void Answerer::AnswerFileDialog(const QString& name, const QString& folder)
{
    Script.emplace_back([this, name, folder](QWidget* widget) {
        // The program's own dialog; a system's own, as Windows shows, could not be answered here.
        auto* dialog = qobject_cast<dialog::TChooser*>(widget);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog, got " << qPrintable(widget->metaObject()->className());
        Dialogs.push_back(dialog->objectName());
        if (name.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        if (!folder.isEmpty())
            dialog->GoTo(folder);
        QLineEdit* edit = dialog->NameEdit();
        edit->setFocus();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        // The name is looked at on the disk before the dialog takes it.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000)) << "the name was never taken";
    });
}

void Answerer::Then(std::function<void(QWidget*)> action, bool leaveOpen)
{
    Script.emplace_back(std::move(action), leaveOpen);
}

void Answerer::AnswerProgress(std::function<void(QProgressDialog*)> action)
{
    Script.emplace_back([action = std::move(action)](QWidget* widget) { action(static_cast<QProgressDialog*>(widget)); },
                        true, true);
}

void Answerer::Poll()
{
    // Menus of the menu bar are the test's own to click; only the digit menu is answered here.
    QWidget* widget = QApplication::activePopupWidget();
    if (widget && widget->objectName() != QLatin1String("PopupMenu1"))
        widget = nullptr;
    if (!widget)
        widget = QApplication::activeModalWidget();
    // A read's progress dialog is no modal one: the window stays closable while it shows.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!widget && qobject_cast<QProgressDialog*>(top) && top->isVisible())
            widget = top;
    if (!widget || !widget->isVisible() || std::find(Answering.begin(), Answering.end(), widget) != Answering.end())
        return;
    // How long a disk job takes is the machine's business: its progress dialog is answered only on request.
    const bool progress = qobject_cast<QProgressDialog*>(widget);
    if (progress && (Script.empty() || !Script.front().ForProgress))
        return;
    if (!progress && (Script.empty() || Script.front().ForProgress)) {
        Unexpected(widget);
        return;
    }
    // A window is answered once while it shows; the same menu pops up again later.
    Answering.push_back(widget);
    widget->installEventFilter(this);
    QObject::connect(widget, &QObject::destroyed, this, [this, widget] { std::erase(Answering, widget); });
    auto answer = std::move(Script.front());
    Script.pop_front();
    // Answered from a fresh timer, so that this one can answer what the answer opens.
    QTimer::singleShot(0, widget, [widget, answer = std::move(answer)] {
        QPointer<QWidget> guard(widget);
        answer.Action(widget);
        if (!answer.LeaveOpen && guard && guard->isVisible())
            guard->close();  // a failed answer must not leave the test waiting forever
    });
}

// A box or a menu that nobody expected would wait for an answer until the test's time ran
// out: it fails the test at once, saying what it showed, and is closed so the test ends.
void Answerer::Unexpected(QWidget* widget)
{
    QString text = widget->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        text = box->text();
    else if (auto* menu = qobject_cast<QMenu*>(widget))
        text = menu->accessibleName();
    ADD_FAILURE() << "an unexpected " << widget->metaObject()->className() << ": " << qPrintable(text);
    widget->close();
}

bool Answerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide)
        std::erase(Answering, watched);
    return false;
}

}  // namespace novenar::testing
