// File > Open and File > Save as: run the dialog, then read or write the file as a disk job.
#include "ui/window/MainUn.h"

#include "board/BoardState.h"
#include "board/Cells.h"
#include "files/disk/PuzzleDisk.h"
#include "ui/text/Paths.h"

#include <memory>

namespace novenar::ui {

namespace {

const TJobKind Reading{"novenar-read", "ReadProgress", QStringLiteral("Чтение файла «%1»"),
                       QStringLiteral("Прочитано %1 из %2")};
const TJobKind Saving{"novenar-save", "SaveProgress", QStringLiteral("Сохранение файла «%1»"), {}, true};

}  // namespace

void TMainForm::Open1Click()
{
    const QString path = OpenDlg->Execute(this);
    if (path.isEmpty())
        return;
    // The whole file is read before the board changes: a failed or cancelled read costs nothing.
    Jobs.Start(
        Reading, path,
        [path](std::stop_token stop, files::ReadProgress& progress) { return files::ReadPuzzleFile(path, progress, stop); },
        [this, path](const files::Puzzle& puzzle) {
            LoadPuzzle(puzzle);
            Announcer->Say(QStringLiteral("Открыт файл «%1».").arg(FileNameOf(path)));
        },
        [this] { Announcer->Say(QStringLiteral("Открытие отменено, поле не изменилось.")); });
}

void TMainForm::LoadPuzzle(const files::Puzzle& puzzle)
{
    {
        const TQuietCells quiet;  // one word for the whole board, not one per cell
        ClearBoard();
        for (int row = 0; row < board::Size; ++row)
            for (int col = 0; col < board::Size; ++col)
                board::SetCell(col, row, puzzle.Givens[row][col]);
    }
    if (puzzle.Result.Bad)
        ShowMessage(this, QStringLiteral("Wrong file!"));
    EnterGameMode(false);
}

void TMainForm::SaveAs1Click()
{
    const QString path = SaveDlg->Execute(this);
    if (path.isEmpty())
        return;
    // A save cancelled before it began to change the file never does, even when the disk
    // answers later; one cancelled after goes on, out of the window's sight, and the user is
    // told so rather than that nothing changed. The program waits for it before it ends, as a
    // file cut off halfway through being written over would be lost.
    auto turn = std::make_shared<files::SaveTurn>();
    Jobs.Start(
        Saving, path,
        [path, turn, bytes = files::FormatPuzzle(board::Givens)](std::stop_token stop, files::ReadProgress&) {
            struct TLastWord {
                files::SaveTurn& Turn;
                ~TLastWord() { Turn.Finish(); }
            } lastWord{*turn};
            files::WritePuzzleFile(path, bytes, stop, turn.get());
        },
        [this, path] { Announcer->Say(QStringLiteral("Сохранено в файл «%1».").arg(FileNameOf(path))); },
        [this, path, turn] {
            if (turn->Cancel()) {
                Announcer->Say(QStringLiteral("Сохранение отменено, файл не изменён."));
                return;
            }
            GoingOn = turn;
            Announcer->Say(QStringLiteral("Сохранение уже не отменить: файл «%1» может быть изменён.").arg(FileNameOf(path)));
        });
}

}  // namespace novenar::ui
