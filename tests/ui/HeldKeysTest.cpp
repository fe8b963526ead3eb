// Keys as Qt's AT-SPI bridge hands them back when a screen reader is slow to answer: copies,
// posted all at once, each to the window that had the focus when it was typed.
#include "WindowFixture.h"

#include <QKeyEvent>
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

}  // namespace
}  // namespace novenar::testing
