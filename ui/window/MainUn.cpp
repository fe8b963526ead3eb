// TMainForm: layout, modes and the commands of the cells and the menus.
#include "ui/window/MainUn.h"

#include "board/BoardState.h"
#include "board/Cells.h"
#include "board/DigitMenu.h"
#include "board/Solution.h"
#include "ui/access/Accessible.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QTimer>

#include <exception>
#include <type_traits>

// Resources of a static library must be registered by hand, and only outside a namespace.
static void InitResources()
{
    Q_INIT_RESOURCE(novenar);
}

namespace novenar::ui {

namespace {

constexpr int LateSaveLookMs = 20;

const QString AboutText = QStringLiteral(
    "Novenar\n"
    "версия " NOVENAR_VERSION " (" NOVENAR_RELEASED ")\n"
    "Автор: проект Novenar\n"
    "email: novenar@example.org\n"
    "jabber: novenar@example.org");

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    InstallAccessibility();
    Announcer = new TAnnouncer(this);
    setWindowTitle(QStringLiteral("Novenar " NOVENAR_VERSION));
    InitResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/novenar/icon-16.png"));
    icon.addFile(QStringLiteral(":/novenar/icon-32.png"));
    setWindowIcon(icon);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);  // the system's sans where that face is missing
    windowFont.setPointSize(8);
    setFont(windowFont);
    move(222, 118);
    resize(370, 378);

    BuildMenus();
    BuildDialogs();
    FormCreate();
}

void TMainForm::BuildMenus()
{
    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));

    File1 = MainMenu->addMenu(QStringLiteral("Файл"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = AddItem(File1, "New1", QStringLiteral("Новый"));
    Open1 = AddItem(File1, "Open1", QStringLiteral("Открыть..."));
    SaveAs1 = AddItem(File1, "SaveAs1", QStringLiteral("Сохранить как..."));
    N2 = File1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Exit1 = AddItem(File1, "Exit1", QStringLiteral("Выход"));

    N1 = MainMenu->addMenu(QStringLiteral("Режим"));
    N1->setObjectName(QStringLiteral("N1"));
    EditModeMenu = AddItem(N1, "EditModeMenu", QStringLiteral("Редактор"));
    CheatModeMenu = AddItem(N1, "CheatModeMenu", QStringLiteral("Игра (с подсказкой)"));
    GameModeMenu = AddItem(N1, "GameModeMenu", QStringLiteral("Игра"));
    ResetMenu = AddItem(N1, "ResetMenu", QStringLiteral("Переиграть"));
    auto* modes = new QActionGroup(this);  // Replay stays out: it is no radio item
    for (QAction* item : {EditModeMenu, CheatModeMenu, GameModeMenu}) {
        item->setCheckable(true);
        modes->addAction(item);
    }
    EditModeMenu->setChecked(true);

    About1 = MainMenu->addAction(QStringLiteral("О программе"));
    About1->setObjectName(QStringLiteral("About1"));

    PopupMenu1 = new TDigitPopup(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Its cell, said as a sentence: Orca 48 adds no full stop of its own.
    PopupMenu1->Opened = [this] { Announcer->SayNow(PopupMenu1->accessibleName() + u'.'); };
    // Why nothing happened, while the menu stays up.
    PopupMenu1->Refused = [this](QAction* item) {
        Announcer->SayNow(item->isEnabled()
                              ? QStringLiteral("Меню открыто: цифру выбирают стрелками и Enter.")
                              : QStringLiteral("Цифра %1 недоступна: она уже есть в строке, столбце или квадрате.")
                                    .arg(item->text()));
    };
    Empty1 = AddItem(PopupMenu1, "Empty1", QStringLiteral("[  ]"));
    for (int digit = 1; digit <= 9; ++digit) {
        const QByteArray name = "N" + QByteArray::number(digit) + "1";
        AddItem(PopupMenu1, name.constData(), QString::number(digit));
    }

    // A screen reader's or voice control's press triggers an item and leaves its menu up; a
    // click closes the menu first, and lets go of the menu bar, so the press does the same.
    for (QMenu* menu : {File1, N1})
        connect(menu, &QMenu::triggered, this, [this, menu] {
            if (!menu->isVisible())
                return;
            menu->hide();
            if (MainMenu->hasFocus()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(MainMenu, &escape);
            }
        });

    const std::pair<QAction*, void (TMainForm::*)()> handlers[] = {
        {New1, &TMainForm::New1Click},
        {Open1, &TMainForm::Open1Click},
        {SaveAs1, &TMainForm::SaveAs1Click},
        {Exit1, &TMainForm::Exit1Click},
        {EditModeMenu, &TMainForm::EditModeMenuClick},
        {CheatModeMenu, &TMainForm::CheatModeMenuClick},
        {GameModeMenu, &TMainForm::GameModeMenuClick},
        {ResetMenu, &TMainForm::ResetMenuClick},
        {About1, &TMainForm::About1Click},
    };
    for (const auto& [item, handler] : handlers) {
        const auto run = handler;  // clang before 16 captures no structured binding
        connect(item, &QAction::triggered, this, [this, run] { Run(run); }, Qt::QueuedConnection);
    }
}

void TMainForm::BuildDialogs()
{
    SaveDlg = new TFileDialog(this, QStringLiteral("SaveDlg"), TFileDialog::TMode::Save);
    SaveDlg->DefaultExt = QStringLiteral("txt");
    OpenDlg = new TFileDialog(this, QStringLiteral("OpenDlg"), TFileDialog::TMode::Open);
}

void TMainForm::FormCreate()
{
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setBackgroundRole(QPalette::Window);
    scroller->setWidgetResizable(false);
    auto* client = new QWidget;
    client->setFixedSize(TBoard::Width, TBoard::Height);

    EditLbl = new QLabel(QStringLiteral("EditLbl"), client);
    EditLbl->setObjectName(QStringLiteral("EditLbl"));
    EditLbl->move(48, 0);
    EditLbl->adjustSize();

    Board = new TBoard(client);
    Board->Announced = [this] { Announcer->Flush(); };  // what a command did, after the cell
    Announcer->Ready = [this] { return Board->CellAnnounced(); };
    scroller->installEventFilter(Board);  // the scroll area holds the keyboard focus for the board
    connect(Board, &TBoard::Clicked, this, [this](TCellButton* cell) { Run([this, cell] { CellClick(cell); }); },
            Qt::QueuedConnection);

    scroller->setWidget(client);
    setCentralWidget(scroller);
    ClearBoard();
}

// A user who closes the window during a disk job means to leave, not to wait for the disk: a
// read, or a save already cancelled, is dropped, but a save asked for is finished out of
// sight, and the program ends when it is (a failure is still reported).
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Jobs.Leave([] { QCoreApplication::quit(); })) {
        event->ignore();
        hide();
        return;
    }
    if (GoingOn && !GoingOn->Finished()) {
        event->ignore();
        hide();
        // Its call was dropped with the Cancel: nothing is delivered, so its end is looked for.
        auto* look = new QTimer(this);
        connect(look, &QTimer::timeout, this, [this] {
            if (GoingOn->Finished())
                QCoreApplication::quit();
        });
        look->start(LateSaveLookMs);
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FitOuterSize();
}

// An X11 window manager tells the frame only after the first show, moving the window into it.
void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitOuterSize();
}

// The outer size counts the frame, so it is set once the frame is known, and only then.
void TMainForm::FitOuterSize()
{
    if (OuterSizeFixed || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull())
        return;
    OuterSizeFixed = true;
    resize(QSize(370, 378) - frame);
}

template <typename Handler>
void TMainForm::Run(Handler handler)
{
    // One command at a time: a press that arrives while a menu, a box or a disk job of another
    // command is up (a screen reader's, say) is dropped, not run inside it.
    if (Running || Jobs.Running())
        return;
    if constexpr (std::is_member_function_pointer_v<Handler>)
        Guarded([this, handler] { (this->*handler)(); });
    else
        Guarded(handler);
}

void TMainForm::Finish(const std::function<void()>& finish)
{
    Guarded(finish);
}

void TMainForm::Guarded(const std::function<void()>& command)
{
    const QScopedValueRollback<bool> running(Running, true);
    try {
        command();
    } catch (const std::exception& error) {
        ShowError(this, QString::fromStdString(error.what()));
    }
}

void TMainForm::SetBusy(bool busy)
{
    MainMenu->setEnabled(!busy);
    // A disabled bar leaves its own items enabled, and Qt's accessibility presses them all the
    // same: they go too, and screen readers hear them as unavailable.
    for (QAction* item : MainMenu->actions())
        item->setEnabled(!busy);
    const TQuietCells quiet;  // the board's one word, not one per cell and box
    Board->setEnabled(!busy);
}

void TMainForm::ClearBoard()
{
    EnterEditMode();
    for (int row = 0; row < board::Size; ++row)
        for (int col = 0; col < board::Size; ++col)
            board::SetCell(col, row, 0);
    board::FilledCount = 0;
}

void TMainForm::EnterEditMode()
{
    board::EditMode = true;
    EditLbl->setText(EditModeMenu->text());
    EditLbl->adjustSize();
    ResetMenu->setEnabled(false);
    EditModeMenu->setChecked(true);
    Announcer->SayMode(EditModeMenu->text());
}

void TMainForm::EnterGameMode(bool hint)
{
    board::EditMode = false;
    board::HintMode = hint;
    ResetMenu->setEnabled(true);
    QAction* item = hint ? CheatModeMenu : GameModeMenu;
    item->setChecked(true);
    EditLbl->setText(item->text());
    EditLbl->adjustSize();
    Announcer->SayMode(item->text());
}

void TMainForm::CellClick(TCellButton* sender)
{
    board::SelCol = sender->Col();
    board::SelRow = sender->Row();
    if (!board::EditMode && board::Givens[board::SelRow][board::SelCol] != 0) {
        Board->AnnounceSelectedCell();  // nothing changes, but a screen reader says what stands there
        return;
    }
    // A press that no mouse made (a screen reader's, voice control's) opens the menu at the cell.
    const bool byMouse = sender->ClickedByMouse();
    const QPoint at = byMouse ? QCursor::pos() : sender->mapToGlobal(sender->rect().center());
    board::PrepareDigitMenu(*PopupMenu1);
    PopupMenu1->setAccessibleName(sender->Place());
    if (QAction* chosen = PopupMenu1->Popup(at, !byMouse))
        MenuClick(chosen);
}

void TMainForm::MenuClick(QAction* sender)
{
    board::SetCell(board::SelCol, board::SelRow, PopupMenu1->PositionOf(sender));
    Board->AnnounceSelectedCell();  // the new content is heard before any verdict
    if (board::FilledCount == 81) {
        // A screen reader skips a focus that another focus follows at once, as the verdict's
        // box's does: the last digit is said as well.
        TCellButton* cell = Board->SelectedCell();
        Announcer->SayNow(QStringLiteral("%1: %2.").arg(cell->Place(), cell->SpokenName()));
        board::CheckSolution(Messages);
        SayWrongCount();
    }
}

// After a wrong verdict, how many of the player's digits went red: a reader finds them one
// by one, and knows when it has found them all.
void TMainForm::SayWrongCount()
{
    int red = 0;
    int wrong = 0;
    for (int row = 0; row < board::Size; ++row)
        for (int col = 0; col < board::Size; ++col) {
            const TCellButton* cell = Board->Cell(col, row);
            red += cell->Red() ? 1 : 0;
            wrong += cell->Wrong() ? 1 : 0;
        }
    if (red > 0)
        Announcer->Say(QStringLiteral("Ваших цифр с ошибкой: %1.").arg(wrong));
}

void TMainForm::New1Click()
{
    {
        const TQuietCells quiet;  // one word for the whole board, not one per cell
        ClearBoard();
    }
    Announcer->Say(QStringLiteral("Новое пустое поле."));
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::EditModeMenuClick()
{
    EnterEditMode();
}

void TMainForm::CheatModeMenuClick()
{
    EnterGameMode(true);
}

void TMainForm::GameModeMenuClick()
{
    EnterGameMode(false);
}

void TMainForm::ResetMenuClick()
{
    {
        const TQuietCells quiet;
        board::ClearEntries();
    }
    Announcer->Say(QStringLiteral("Ваши цифры стёрты."));
}

void TMainForm::About1Click()
{
    ShowMessage(this, AboutText);
}

}  // namespace novenar::ui
