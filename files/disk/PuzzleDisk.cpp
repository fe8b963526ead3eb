// Puzzle files on disk, through Qt's files: the platform's error texts on every system.
#include "PuzzleDisk.h"

#include "files/IoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace novenar::files {

namespace {

[[noreturn]] void Fail(const QFileDevice& file)
{
    throw IoError(file.errorString().toStdString());
}

// Why `info`, which exists, is no place for a puzzle; empty for a regular file.
QString NotARegularFile(const QFileInfo& info)
{
    if (info.isFile())
        return {};
    return QStringLiteral("«%1» — %2").arg(info.fileName(), info.isDir() ? QStringLiteral("папка")
                                                                       : QStringLiteral("не обычный файл"));
}

class FileSource final : public ByteSource {
public:
    FileSource(QFile& file, ReadProgress& progress) : File(file), Progress(progress) {}

    std::size_t Read(char* buffer, std::size_t capacity) override
    {
        if (Progress.Cancel.load(std::memory_order_relaxed))
            throw ReadCancelled();
        const qint64 n = File.read(buffer, static_cast<qint64>(capacity));
        if (n < 0)
            Fail(File);
        Progress.BytesRead.fetch_add(n, std::memory_order_relaxed);
        return static_cast<std::size_t>(n);
    }

private:
    QFile& File;
    ReadProgress& Progress;
};

}  // namespace

std::int64_t CheckFileToOpen(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    if (const QString why = NotARegularFile(info); !why.isEmpty())
        throw IoError(QStringLiteral("Открыть можно только обычный файл: %1").arg(why).toStdString());
    return info.size();
}

Puzzle ReadPuzzleFile(const QString& path, ReadProgress& progress)
{
    // Raw bytes, no text mode: the reader's rules are about exact bytes. Unbuffered, since
    // the reader keeps a buffer of its own.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Fail(file);
    FileSource source(file, progress);
    return ReadPuzzle(source);
}

void WritePuzzleFile(const QString& path, const std::array<char, PuzzleFileSize>& bytes)
{
    const QFileInfo info(path);
    if (info.exists())
        if (const QString why = NotARegularFile(info); !why.isEmpty())
            throw IoError(QStringLiteral("Сохранить можно только в обычный файл: %1").arg(why).toStdString());

    // Written aside and put in place only when whole, so a failed save keeps the old file.
    // Unbuffered, so that a full disk fails the write itself: a buffered write would fail
    // only in commit's flush, which still puts the empty file in place.
    QSaveFile file(path);
    // A folder that allows no new file still lets a writable file be overwritten in place;
    // only that case gives up all-or-nothing.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(file);
    // A short write says nothing of why; the next one fails with the reason (a size limit, a full disk).
    for (qint64 done = 0, size = static_cast<qint64>(bytes.size()); done < size;) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0)
            Fail(file);
        done += n;
    }
    if (!file.commit())
        Fail(file);
}

}  // namespace novenar::files
