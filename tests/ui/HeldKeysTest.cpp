// Keys as Qt's AT-SPI bridge hands them back when a screen reader is slow to answer: copies,
// posted all at once, each to the window that had the focus when it was typed.
#include "Pointer.h"
#include "WindowFixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include <initializer_list>

namespace novenar::testing {
namespace {

class HeldKeysTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Cell(4, 4)->setFocus();
    }

    // Typed into the window with the focus; handled only once all of them are in the queue.
    static void TypeHeld(std::initializer_list<Qt::Key> keys)
    {
        QWindow* typedInto = QGuiApplication::focusWindow();
        ASSERT_NE(typedInto, nullptr);
        for (Qt::Key key : keys) {
            QCoreApplication::postEvent(typedInto, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(typedInto, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
        }
    }
};

TEST_F(HeldKeysTest, AltAndDownOpenTheFileMenuAndTwoEscapesGoBackToTheCell)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TypeHeld({Qt::Key_Alt, Qt::Key_Down});
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activePopupWidget() == Form->File1; }, 2000));
        ASSERT_EQ(QGuiApplication::focusWindow(), Form->File1->windowHandle());
        // The second Escape was typed into the menu; it is handled after the menu has closed.
        TypeHeld({Qt::Key_Escape, Qt::Key_Escape});
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == Cell(4, 4); }, 2000))
            << "the focus is on " << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "nothing");
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(Form->MainMenu->activeAction()) << "the menu bar is still waiting for keys";
    }
}

// Alt alone, pressed and let go, arms the menu bar as it does without a reader; Alt with another
// modifier, a held Alt repeating, or a click between its press and its release does not.
TEST_F(HeldKeysTest, OnlyAltAloneArmsTheMenuBar)
{
    struct Case {
        const char* Name;
        Qt::KeyboardModifiers Held;
        bool Repeats;
        bool Clicked;
        bool Arms;
    };
    const Case cases[] = {
        {"Alt alone", Qt::NoModifier, false, false, true},
        {"Ctrl+Alt", Qt::ControlModifier, false, false, false},
        {"Shift+Alt", Qt::ShiftModifier, false, false, false},
        {"Alt held until it repeats", Qt::NoModifier, true, false, false},
        {"a click while Alt is down", Qt::NoModifier, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWindow* typedInto = QGuiApplication::focusWindow();
        ASSERT_NE(typedInto, nullptr);
        QCoreApplication::postEvent(typedInto, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, c.Held));
        if (c.Repeats)
            QCoreApplication::postEvent(typedInto, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, c.Held | Qt::AltModifier,
                                                                 QString(), true));
        QCoreApplication::processEvents();
        if (c.Clicked)
            ClickAt(Form->EditLbl);
        QCoreApplication::postEvent(typedInto, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, c.Held | Qt::AltModifier));
        QCoreApplication::processEvents();
        EXPECT_EQ(Form->MainMenu->activeAction() != nullptr, c.Arms);
        if (Form->MainMenu->activeAction()) {
            TypeHeld({Qt::Key_Escape});
            ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->MainMenu->activeAction(); }, 2000));
        }
    }
}

}  // namespace
}  // namespace novenar::testing
