// The save at every fault point: each call it makes into the folder failed in turn, or the
// process killed there, through the fault-injection library in a child process that saves.
#include "tests/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace novenar::testing {
namespace {

const QByteArray OldPuzzle =
    "530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n"
    "700020006\r\n060000280\r\n000419005\r\n000080079\r\n";
const QByteArray NewPuzzle =
    "100000000\r\n000000000\r\n000000000\r\n000000000\r\n000000000\r\n"
    "000000000\r\n000000000\r\n000000000\r\n000000009\r\n";

struct Child {
    bool Killed = false;
    int ExitCode = -1;
    QString Output;  // what the save printed: its error
    QString Faults;  // what the library said
};

struct Fault {
    const char* Name;
    const char* Action;
    bool OldFile;      // an old file stands at the path
    const char* Says;  // the error's last words, for a failed call
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.Name;
}

class SaveFaultsTest : public ::testing::Test {
protected:
    QTemporaryDir Scratch;
    QString Folder;

    void SetUp() override
    {
        ASSERT_TRUE(QDir(Scratch.path()).mkdir("puzzles"));
        Folder = QDir(Scratch.filePath("puzzles")).canonicalPath();
    }

    QString Target() const { return Folder + "/p.txt"; }

    Child Save(long at, const QString& action, const QString& only = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", NOVENAR_FAULT_LIBRARY);
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        environment.insert("NOVENAR_FAULT_DIR", Folder);
        environment.insert("NOVENAR_FAULT_AT", QString::number(at));
        environment.insert("NOVENAR_FAULT_DO", action);
        environment.insert("NOVENAR_FAULT_ONLY", only);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(NOVENAR_SAVE_CHILD), {Target()});
        Child child;
        if (!process.waitForFinished(30000)) {
            process.kill();
            ADD_FAILURE() << "the save hung";
        }
        child.Killed = process.exitStatus() == QProcess::CrashExit;
        child.ExitCode = process.exitCode();
        child.Output = QString::fromUtf8(process.readAllStandardOutput());
        child.Faults = QString::fromUtf8(process.readAllStandardError());
        return child;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList Entries() const
    {
        return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Before each run: the old file, or nothing.
    void Prepare(bool oldFile) const
    {
        for (const QString& entry : Entries())
            QFile::remove(Folder + "/" + entry);
        if (oldFile) {
            QFile file(Target());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(OldPuzzle);
        }
    }
};

class FailedCallTest : public SaveFaultsTest, public ::testing::WithParamInterface<Fault> {};
class KilledSaveTest : public SaveFaultsTest, public ::testing::WithParamInterface<Fault> {};

// Every call failed in turn: the save either succeeds whole or says why in Russian, keeping
// the old file byte for byte; nothing else is left in the folder.
TEST_P(FailedCallTest, EveryCallFailedInTurn)
{
    const Fault& fault = GetParam();
    const QStringList alone = fault.OldFile ? QStringList{"p.txt"} : QStringList{};
    int points = 0;
    for (long at = 1;; ++at) {
        Prepare(fault.OldFile);
        const Child child = Save(at, fault.Action);
        ASSERT_FALSE(child.Killed) << qPrintable(child.Faults);
        if (!child.Faults.contains("fired=1"))
            break;
        ++points;
        if (child.ExitCode == 0) {
            EXPECT_EQ(Read(Target()), NewPuzzle) << "call " << at;
            EXPECT_EQ(Entries(), QStringList{"p.txt"}) << "call " << at;
        } else {
            EXPECT_EQ(child.ExitCode, 1) << "call " << at;
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: " + QString::fromUtf8(fault.Says))
                << "call " << at;
            EXPECT_EQ(Read(Target()), fault.OldFile ? OldPuzzle : QByteArray("<missing>")) << "call " << at;
            EXPECT_EQ(Entries(), alone) << "call " << at;
        }
    }
    std::printf("%s: %d fault points swept\n", fault.Name, points);
    EXPECT_GE(points, 8) << "the save makes fewer calls into its folder than it should";
}

// Killed at every call: afterwards the file is the old one or the new one, whole. The one
// moment a file of the save's own may stay behind is between its naming and the rename that
// replaces an old file: no call of Linux replaces a file with an unnamed one.
TEST_P(KilledSaveTest, KilledAtEveryCall)
{
    const Fault& fault = GetParam();
    int points = 0;
    for (long at = 1;; ++at) {
        Prepare(fault.OldFile);
        const Child child = Save(at, fault.Action);
        if (!child.Killed) {
            EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output);
            break;
        }
        ++points;
        const QByteArray now = Read(Target());
        EXPECT_TRUE(now == NewPuzzle || now == (fault.OldFile ? OldPuzzle : QByteArray("<missing>")))
            << "call " << at << ": " << now.constData();
        QStringList stray = Entries();
        stray.removeAll("p.txt");
        const bool betweenNameAndRename = fault.OldFile && (child.Faults.contains("killed before renameat") ||
                                                            child.Faults.contains("killed after linkat"));
        if (betweenNameAndRename && stray.size() == 1)
            EXPECT_EQ(Read(Folder + "/" + stray[0]), NewPuzzle) << "a half file was left";
        else
            EXPECT_EQ(stray, QStringList()) << "call " << at << ": " << qPrintable(child.Faults);
    }
    std::printf("%s: %d fault points swept\n", fault.Name, points);
    EXPECT_GE(points, 8);
}

const Fault FailedCalls[] = {
    {"InputOutputOverAnOldFile", "fail:EIO", true, "ошибка ввода-вывода"},
    {"InputOutputForANewFile", "fail:EIO", false, "ошибка ввода-вывода"},
    {"NoSpaceOverAnOldFile", "fail:ENOSPC", true, "нет места на диске"},
    {"QuotaOverAnOldFile", "fail:EDQUOT", true, "превышена дисковая квота"},
};

const Fault Kills[] = {
    {"BeforeTheCallOverAnOldFile", "kill", true, ""},
    {"AfterTheCallOverAnOldFile", "kill-after", true, ""},
    {"BeforeTheCallForANewFile", "kill", false, ""},
    {"AfterTheCallForANewFile", "kill-after", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Disk, FailedCallTest, ::testing::ValuesIn(FailedCalls),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Disk, KilledSaveTest, ::testing::ValuesIn(Kills),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SaveFaultsTest, AFailedFlushFailsTheSaveAndKeepsTheOldFile)
{
    Prepare(true);
    const Child child = Save(1, "fail:EIO", "fsync");
    EXPECT_EQ(child.ExitCode, 1);
    EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: ошибка ввода-вывода");
    EXPECT_EQ(Read(Target()), OldPuzzle);
    EXPECT_EQ(Entries(), QStringList{"p.txt"});
}

}  // namespace
}  // namespace novenar::testing
