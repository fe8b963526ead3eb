// The save on Windows' own rules, under Wine or on Windows: names no other program could open,
// long paths, and drives that are full, read-only or missing, each with nothing of the save's
// own left behind. scripts/windows.sh maps the full and the read-only drive, as root.
#include "files/IoError.h"
#include "files/disk/PuzzleDisk.h"
#include "tests/QtPrinting.h"
#include "tests/SavedPuzzles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

namespace novenar::testing {
namespace {

std::array<char, files::PuzzleFileSize> New()
{
    std::int32_t givens[9][9] = {};
    givens[0][0] = 1;
    givens[8][8] = 9;
    return files::FormatPuzzle(givens);
}

// What the save said: its error, or nothing.
QString SaveTo(const QString& path)
{
    try {
        files::WritePuzzleFile(path, New());
    } catch (const files::IoError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Everything in a folder, hidden files included, by Windows' own listing: a temporary left
// behind shows, and so does a name Qt would not list.
QStringList Entries(const QString& folder)
{
    QStringList names;
    WIN32_FIND_DATAW found{};
    const QString pattern = QDir::toNativeSeparators(folder) + QStringLiteral("\\*");
    const HANDLE search = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    names.sort();
    return names;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

class WindowsSaveTest : public ::testing::Test {
protected:
    QTemporaryDir Folder;

    QString PathOf(const QString& name) const { return Folder.path() + u'/' + name; }
};

// Device names and names ending in a dot or a space are refused, whatever the case or the
// extension, and nothing is made; names that only look like them are saved.
TEST_F(WindowsSaveTest, NamesNoOtherProgramCouldOpenAreRefused)
{
    const struct {
        const char* Name;
        const char* Says;  // nothing for a name that saves
    } cases[] = {
        {"CON", "это имя Windows оставляет за устройством"},
        {"con.txt", "это имя Windows оставляет за устройством"},
        {"Prn.txt", "это имя Windows оставляет за устройством"},
        {"aux.txt", "это имя Windows оставляет за устройством"},
        {"NUL", "это имя Windows оставляет за устройством"},
        {"nul.tar.gz", "это имя Windows оставляет за устройством"},
        {"COM1", "это имя Windows оставляет за устройством"},
        {"com9.txt", "это имя Windows оставляет за устройством"},
        {"LPT1.txt", "это имя Windows оставляет за устройством"},
        {"lpt9", "это имя Windows оставляет за устройством"},
        {"COM\u00b9.txt", "это имя Windows оставляет за устройством"},
        {"CON .txt", "это имя Windows оставляет за устройством"},
        {"dot.", "имя не может оканчиваться точкой или пробелом"},
        {"two.txt.", "имя не может оканчиваться точкой или пробелом"},
        {"three.txt ", "имя не может оканчиваться точкой или пробелом"},
        {"CONSOLE.txt", nullptr},
        {"COM10.txt", nullptr},
        {"LPT.txt", nullptr},
        {"nul_.txt", nullptr},
        {"a.con", nullptr},
        {".txt", nullptr},
    };
    QStringList saved;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        SCOPED_TRACE(c.Name);
        const QString said = SaveTo(PathOf(name));
        if (c.Says) {
            EXPECT_EQ(said, "Не удалось сохранить «" + Native(PathOf(name)) + "»: " + QString::fromUtf8(c.Says));
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(Read(PathOf(name)), NewPuzzle);
            saved << name;
        }
        saved.sort();
        EXPECT_EQ(Entries(Folder.path()), saved) << "a refused name left something";
    }
}

// Paths past 260 characters, and names as long as the system allows, still save.
TEST_F(WindowsSaveTest, LongPathsSave)
{
    QString deep = Folder.path();
    while (deep.size() < 400)
        deep += u'/' + QString(100, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longest = deep + u'/' + QString(200, u'p') + QStringLiteral(".txt");
    ASSERT_GT(longest.size(), 600);
    Write(longest, SavedPuzzle);
    EXPECT_EQ(SaveTo(longest), "");
    EXPECT_EQ(Read(longest), NewPuzzle);
    EXPECT_EQ(Entries(deep), QStringList{QString(200, u'p') + QStringLiteral(".txt")});
}

// A drive letter with nothing behind it.
TEST_F(WindowsSaveTest, AMissingDriveIsSaidSo)
{
    const DWORD drives = GetLogicalDrives();
    char letter = 'Z';
    while (letter > 'D' && (drives & (1u << (letter - 'A'))))
        --letter;
    ASSERT_FALSE(drives & (1u << (letter - 'A'))) << "every drive letter is in use";
    const QString path = QStringLiteral("%1:\\p.txt").arg(QChar::fromLatin1(letter));
    EXPECT_EQ(SaveTo(path), "Не удалось сохранить «" + path + "»: диск не найден");
}

// The drives scripts/windows.sh maps: NOVENAR_FULL_DRIVE, an empty small disk, and
// NOVENAR_READ_ONLY_DRIVE, a read-only one holding p.txt, the old puzzle.
QString Drive(const char* variable)
{
    return qEnvironmentVariable(variable);
}

TEST(WindowsDrivesTest, AFullDriveKeepsTheOldFileAndLeavesNothing)
{
    const QString drive = Drive("NOVENAR_FULL_DRIVE");
    if (drive.isEmpty())
        GTEST_SKIP() << "no full drive mapped: scripts/windows.sh maps one as root (NOVENAR_FULL_DRIVE)";
    const QString root = drive + QStringLiteral("\\");
    for (const QString& name : Entries(root))
        QFile::remove(root + name);
    Write(root + QStringLiteral("p.txt"), SavedPuzzle);
    {
        QFile filler(root + QStringLiteral("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }
    for (const char* name : {"p.txt", "new.txt"}) {
        const QString path = root + QString::fromLatin1(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(SaveTo(path), "Не удалось сохранить «" + path + "»: нет места на диске");
        EXPECT_EQ(Entries(root), (QStringList{"filler", "p.txt"})) << "the save left a file of its own";
    }
    EXPECT_EQ(Read(root + QStringLiteral("p.txt")), SavedPuzzle);
    QFile::remove(root + QStringLiteral("filler"));
    QFile::remove(root + QStringLiteral("p.txt"));
}

TEST(WindowsDrivesTest, AReadOnlyDriveKeepsTheOldFileAndLeavesNothing)
{
    const QString drive = Drive("NOVENAR_READ_ONLY_DRIVE");
    if (drive.isEmpty())
        GTEST_SKIP() << "no read-only drive mapped: scripts/windows.sh maps one as root (NOVENAR_READ_ONLY_DRIVE)";
    const QString root = drive + QStringLiteral("\\");
    // Windows says a write-protected disk is so; Wine calls a read-only mount "access denied"
    // and its volume writable.
    DWORD flags = 0;
    const bool readOnly = GetVolumeInformationW(reinterpret_cast<const wchar_t*>(root.utf16()), nullptr, 0, nullptr,
                                                nullptr, &flags, nullptr, 0) && (flags & FILE_READ_ONLY_VOLUME);
    const QString says = readOnly ? QStringLiteral("диск доступен только для чтения") : QStringLiteral("нет доступа");
    for (const char* name : {"p.txt", "new.txt"}) {
        const QString path = root + QString::fromLatin1(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(SaveTo(path), "Не удалось сохранить «" + path + "»: " + says);
        EXPECT_EQ(Entries(root), QStringList{"p.txt"});
    }
    EXPECT_EQ(Read(root + QStringLiteral("p.txt")), SavedPuzzle);
}

}  // namespace
}  // namespace novenar::testing
