// File > Open and File > Save as: open the file, hand its bytes to the reader or writer, report.
#include "files/IoError.h"
#include "files/PuzzleFile.h"
#include "ui/MainUn.h"

#include "board/BoardState.h"
#include "board/Cells.h"

#include <QFile>
#include <QSaveFile>

namespace novenar::ui {

namespace {

[[noreturn]] void Fail(const QFileDevice& file)
{
    throw files::IoError(file.errorString().toStdString());
}

class FileSource final : public files::ByteSource {
public:
    explicit FileSource(QFile& file) : File(file) {}

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        const qint64 n = File.read(buffer, static_cast<qint64>(capacity));
        if (n < 0)
            Fail(File);
        return static_cast<std::size_t>(n);
    }

private:
    QFile& File;
};

}  // namespace

void TMainForm::Open1Click()
{
    const QString path = OpenDlg->Execute(this);
    if (path.isEmpty())
        return;
    // Raw bytes, no text mode: the reader's rules are about exact bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(file);  // before the board is cleared: a file that cannot be opened costs nothing

    ClearBoard();
    FileSource source(file);
    const files::ReadResult result =
        files::ReadPuzzle(source, [](int col, int row, int digit) { board::SetCell(col, row, digit); });
    if (result.Bad)
        ShowMessage(this, QStringLiteral("Wrong file!"));
    EnterGameMode(false);
}

void TMainForm::SaveAs1Click()
{
    const QString path = SaveDlg->Execute(this);
    if (path.isEmpty())
        return;
    const auto bytes = files::FormatPuzzle(board::Givens);
    // Written aside and put in place only when whole, so a failed save keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(file);
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        Fail(file);
    if (!file.commit())
        Fail(file);
}

}  // namespace novenar::ui
