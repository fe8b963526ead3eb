// TMainForm: the one window, wiring its buttons and menus to the board.
#pragma once

#include "files/disk/PuzzleDisk.h"
#include "ui/access/Announcer.h"
#include "ui/jobs/DiskJob.h"
#include "ui/window/BoardWidgets.h"
#include "ui/window/FileDialog.h"
#include "ui/window/MessageBoxes.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace novenar::ui {

class TMainForm final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // Starts a new, empty puzzle in the Editor.
    void ClearBoard();
    void EnterEditMode();
    void EnterGameMode(bool hint);

    // Handlers, public so that the menus' wiring reads like a form designer's.
    void CellClick(TCellButton* sender);
    void MenuClick(QAction* sender);
    void New1Click();
    void Open1Click();    // the file commands are in FileCommands.cpp
    void SaveAs1Click();
    void Exit1Click();
    void EditModeMenuClick();
    void CheatModeMenuClick();
    void GameModeMenuClick();
    void ResetMenuClick();
    void About1Click();

    QLabel* EditLbl = nullptr;
    TDigitPopup* PopupMenu1 = nullptr;
    QMenuBar* MainMenu = nullptr;
    TFileDialog* SaveDlg = nullptr;
    TFileDialog* OpenDlg = nullptr;
    // What a command did, for a screen reader to say without moving its focus.
    TAnnouncer* Announcer = nullptr;

    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* EditModeMenu = nullptr;
    QAction* CheatModeMenu = nullptr;
    QAction* GameModeMenu = nullptr;
    QAction* ResetMenu = nullptr;
    QAction* About1 = nullptr;
    QAction* Empty1 = nullptr;

    TBoard* Board = nullptr;  // its boxes and cells

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenus();
    void BuildDialogs();
    void FormCreate();
    void FitOuterSize();
    // While a disk job runs the menus and the board take nothing, and tell screen readers so.
    void SetBusy(bool busy);
    // After a verdict, how many of the player's digits are red, if any cell is.
    void SayWrongCount();
    // Puts an opened puzzle on the board and starts the game.
    void LoadPuzzle(const files::Puzzle& puzzle);
    // Runs a command unless another, or a disk job, is still running. Commands are run from
    // queued calls: whatever asked for one (a click, a screen reader's press) gets its answer
    // at once, and the command runs after, as if clicked.
    template <typename Handler>
    void Run(Handler handler);
    // Runs what a finished disk job hands back: its own command, which no press can drop.
    void Finish(const std::function<void()>& finish);
    // Runs a command or a job's result; an error that ends it is reported and the program goes on.
    void Guarded(const std::function<void()>& command);

    // A save a Cancel came too late for, still writing: the program ends only once it is done.
    std::shared_ptr<files::SaveTurn> GoingOn;
    TMessages Messages{this};
    bool OuterSizeFixed = false;
    bool Running = false;  // a command is running, its modal loops included
    // What the progress dialog says is said as a notification too, at once: it is up, and a
    // reader speaks a notification whatever has its focus.
    TDiskJob Jobs{this, [this](bool busy) { SetBusy(busy); }, [this](const std::function<void()>& finish) { Finish(finish); },
                  [this](const QString& state) { Announcer->SayNow(state); }};
};

}  // namespace novenar::ui
