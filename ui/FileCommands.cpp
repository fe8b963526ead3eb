// File > Open and File > Save as: run the dialog, read or write the file, show the result.
#include "MainUn.h"

#include "BackgroundRead.h"
#include "board/BoardState.h"
#include "board/Cells.h"
#include "files/disk/PuzzleDisk.h"

#include <QFileInfo>

namespace novenar::ui {

void TMainForm::Open1Click()
{
    const QString path = OpenDlg->Execute(this);
    if (path.isEmpty())
        return;
    // The whole file is read before the board changes: a failed or cancelled read costs nothing.
    const std::optional<files::Puzzle> puzzle = Reader.Run(this, path);
    if (!puzzle)
        return;

    {
        const TQuietCells quiet;  // one word for the whole board, not one per cell
        ClearBoard();
        for (int row = 0; row < board::Size; ++row)
            for (int col = 0; col < board::Size; ++col)
                board::SetCell(col, row, puzzle->Givens[row][col]);
    }
    if (puzzle->Result.Bad)
        ShowMessage(this, QStringLiteral("Wrong file!"));
    EnterGameMode(false);
    Announcer->Say(QStringLiteral("Открыт файл «%1».").arg(QFileInfo(path).fileName()));
}

void TMainForm::SaveAs1Click()
{
    const QString path = SaveDlg->Execute(this);
    if (path.isEmpty())
        return;
    files::WritePuzzleFile(path, files::FormatPuzzle(board::Givens));
    Announcer->Say(QStringLiteral("Сохранено в файл «%1».").arg(QFileInfo(path).fileName()));
}

}  // namespace novenar::ui
