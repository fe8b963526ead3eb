// A bare window with Novenar's widgets and none of its logic, the yardstick for start-up cost.
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Builds a main window with menus and a board of 81 buttons, shows it once and runs the event loop
// until it closes. The constructor sets the font and geometry, then adds the menu bar and the
// scrolled board. The first show event then shrinks the window by the size of its frame. No signal
// is connected to a handler, so choosing a menu item or pressing a button runs no code of the
// program's.
constexpr int BoxSize = 98;
constexpr int CellSize = 32;
constexpr int BoardLeft = 32;
constexpr int BoardTop = 16;

class TBaselineForm final : public QMainWindow {
public:
    TBaselineForm()
    {
        setWindowTitle(QStringLiteral("Novenar baseline"));
        QFont windowFont(QStringLiteral("MS Sans Serif"));
        windowFont.setStyleHint(QFont::SansSerif);
        windowFont.setPointSize(8);
        setFont(windowFont);
        move(222, 118);
        resize(370, 378);
        BuildMenus();
        BuildBoard();
    }

protected:
    // Novenar corrects its outer size here; doing the same keeps the shown geometry equal.
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        // Show events come again after a hide, so the flag limits the correction to the first one.
        if (!OuterSizeFixed) {
            OuterSizeFixed = true;
            // resize() sets the size without the frame, so the frame is taken off to make the
            // outer size 370 by 378. A frame adding 2 by 30 gives resize(368, 348). isEmpty() is
            // true when either difference is zero or less, and the size then stays as it is.
            const QSize frame = frameGeometry().size() - geometry().size();
            if (!frame.isEmpty())
                resize(370 - frame.width(), 378 - frame.height());
        }
    }

private:
    void BuildMenus()
    {
        QMenuBar* bar = menuBar();
        QMenu* file = bar->addMenu(QStringLiteral("Файл"));
        file->addAction(QStringLiteral("Новый"));
        file->addAction(QStringLiteral("Открыть..."));
        file->addAction(QStringLiteral("Сохранить как..."));
        file->addSeparator();
        file->addAction(QStringLiteral("Выход"));

        QMenu* mode = bar->addMenu(QStringLiteral("Режим"));
        QAction* edit = mode->addAction(QStringLiteral("Редактор"));
        QAction* hint = mode->addAction(QStringLiteral("Игра (с подсказкой)"));
        QAction* game = mode->addAction(QStringLiteral("Игра"));
        mode->addAction(QStringLiteral("Переиграть"))->setEnabled(false);
        // An action group is exclusive by default, so checking one mode unchecks the others. The
        // replay action stays outside it.
        auto* modes = new QActionGroup(this);
        for (QAction* item : {edit, hint, game}) {
            item->setCheckable(true);
            modes->addAction(item);
        }
        // Must follow setCheckable(true), since an action that is not checkable ignores
        // setChecked().
        edit->setChecked(true);

        bar->addAction(QStringLiteral("О программе"));

        auto* popup = new QMenu(this);
        popup->addAction(QStringLiteral("[  ]"));
        for (int digit = 1; digit <= 9; ++digit)
            popup->addAction(QString::number(digit));
    }

    void BuildBoard()
    {
        auto* scroller = new QScrollArea(this);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setBackgroundRole(QPalette::Window);
        scroller->setWidgetResizable(false);
        // Made without a parent because setWidget() below hands it to the scroll area, which then
        // deletes it.
        auto* client = new QWidget;
        client->setFixedSize(BoardLeft + 3 * BoxSize, BoardTop + 3 * BoxSize);

        auto* label = new QLabel(QStringLiteral("Редактор"), client);
        label->move(48, 0);
        label->adjustSize();

        for (int I = 0; I < 3; ++I)
            for (int J = 0; J < 3; ++J) {
                auto* panel = new QFrame(client);
                panel->setFrameStyle(QFrame::Box | QFrame::Plain);
                panel->setLineWidth(1);
                panel->setGeometry(BoardLeft + BoxSize * J, BoardTop + BoxSize * I, BoxSize, BoxSize);
                auto* inside = new QWidget(panel);
                // The 1-pixel line on each side leaves 96 of the 98 pixels, exactly three cells of
                // 32, and cell positions count from inside the line.
                inside->setGeometry(panel->contentsRect());
                for (int K = 0; K < 3; ++K)
                    for (int L = 0; L < 3; ++L) {
                        // Novenar's empty board shows a single space in every cell.
                        auto* button = new QPushButton(QStringLiteral(" "), inside);
                        button->setFocusPolicy(Qt::NoFocus);
                        button->setAutoDefault(false);
                        button->setGeometry(CellSize * L, CellSize * K, CellSize, CellSize);
                    }
            }

        scroller->setWidget(client);
        setCentralWidget(scroller);
    }

    bool OuterSizeFixed = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    // Qt needs the application object before any widget; declared first, it also outlives the
    // form.
    QApplication application(argc, argv);
    TBaselineForm form;
    form.show();
    return application.exec();
}
