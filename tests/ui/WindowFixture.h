// The real window, shown, with helpers that use it as a person does.
#pragma once

#include "Answerer.h"
#include "Pointer.h"
#include "ui/window/MainUn.h"

#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace novenar::testing {

// A screen reader presses through Qt's accessibility interface, not with the mouse: its call
// returns before the command runs, and a command never runs inside another. It can also ask
// an item of the menu bar to open its menu (`showMenuAction`).
inline void PressForAScreenReader(QObject* control, const QString& action = QAccessibleActionInterface::pressAction())
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (auto* item = qobject_cast<QAction*>(control)) {  // an item is a child of its menu bar or menu
        QAccessibleInterface* owner = QAccessible::queryAccessibleInterface(item->associatedObjects().constFirst());
        for (int i = 0; owner && i < owner->childCount(); ++i)
            if (owner->child(i)->object() == item)
                accessible = owner->child(i);
    }
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action)) << qPrintable(action);
    accessible->actionInterface()->doAction(action);
}

class WindowFixture : public ::testing::Test {
protected:
    std::unique_ptr<ui::TMainForm> Form;
    Answerer Answers;

    void SetUp() override
    {
        Form = std::make_unique<ui::TMainForm>();
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    void TearDown() override
    {
        EXPECT_TRUE(Answers.Done()) << "a window the test answers for never showed";
        Form.reset();
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(widget->isVisible()) << "left open: " << qPrintable(widget->metaObject()->className());
    }

    ui::TCellButton* Cell(int col, int row) const { return Form->Board->Cell(col, row); }

    // The pointer moves onto the cell and the left button goes down and up there.
    void Click(int col, int row)
    {
        ClickAt(Cell(col, row));
        Settle();
    }

    // Runs the commands that clicks have queued, as the event loop would next, and lets a disk
    // job that one started run to its end (the answers given meanwhile included).
    void Settle()
    {
        QCoreApplication::sendPostedEvents(Form.get(), QEvent::MetaCall);
        if (JobRunning() && !QTest::qWaitFor([this] { return !JobRunning(); }, 30000))
            ADD_FAILURE() << "a disk job still runs after 30 s";
    }

    // A disk job runs while the menu bar is disabled.
    bool JobRunning() const { return !Form->MainMenu->isEnabled(); }

    // Clicks a cell and chooses the item at `position` of the menu that pops up.
    void Choose(int col, int row, int position)
    {
        Answers.ChooseInMenu(position);
        Click(col, row);
    }

    // Opens a menu of the menu bar and clicks one of its items, or clicks the bar's own item.
    void Command(QAction* item)
    {
        QMenuBar* bar = Form->MainMenu;
        for (QMenu* menu : {Form->File1, Form->N1}) {
            if (!menu->actions().contains(item))
                continue;
            ClickAt(bar, bar->actionGeometry(menu->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
            ClickAt(menu, menu->actionGeometry(item).center());
            Settle();
            return;
        }
        ClickAt(bar, bar->actionGeometry(item).center());
        Settle();
    }

    // Digits as shown on the buttons, nine strings of nine characters, '.' for " ".
    std::array<std::string, 9> Shown() const
    {
        std::array<std::string, 9> rows;
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                const QString text = Cell(col, row)->text();
                rows[row] += text == QLatin1String(" ") ? '.' : text.toStdString()[0];
            }
        return rows;
    }

    QColor Colour(int col, int row) const { return Cell(col, row)->palette().color(QPalette::ButtonText); }
};

}  // namespace novenar::testing
