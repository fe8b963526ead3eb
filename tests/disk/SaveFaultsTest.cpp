// The save at every fault point: each call it makes into the folder failed in turn, or the
// process killed there, through the fault-injection library in a child process that saves.
// Each outcome is checked against the call that met the fault.
#include "tests/QtPrinting.h"
#include "tests/SavedPuzzles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace novenar::testing {
namespace {

// What stands at the path the save is given: a link to the old file holds its name, or its
// whole path.
enum class Before { Nothing, OldFile, LinkToOldFile, AbsoluteLinkToOldFile };

// One call of the save as the fault library names it: "fsync . O_TMPFILE" is a flush of a
// descriptor that an O_TMPFILE open in the folder gave.
struct Call {
    QString Function;
    QString Object;  // a name in the folder; "." for the folder itself
    QString Kind;    // of the open that gave its descriptor, or of the open itself

    static Call Named(const QString& text)
    {
        const QStringList parts = text.split(u' ');
        return {parts.value(0), parts.value(1), parts.value(2)};
    }

    // A file of the save's own, named at random.
    bool Temporary() const { return Object.startsWith(".novenar-"); }

    bool operator==(const Call& other) const
    {
        return Function == other.Function && Kind == other.Kind &&
               (Object == other.Object || (Temporary() && other.Temporary()));
    }
};

std::ostream& operator<<(std::ostream& os, const Call& call)
{
    return os << qPrintable(call.Function) << ' ' << qPrintable(call.Object) << ' ' << qPrintable(call.Kind);
}

struct Child {
    bool Killed = false;
    int ExitCode = -1;
    QString Output;  // what the save printed: its error
    QString Faults;  // what the library said

    // The call the library says met the fault: "failed fsync . O_TMPFILE".
    Call Met() const
    {
        static const QStringList Prefixes = {"failed after making ", "failed ", "killed before ", "killed after ",
                                             "relinked before ", "replaced before "};
        for (const QString& line : Faults.split(u'\n')) {
            const QString text = line.mid(QStringLiteral("novenar-fault: ").size());
            for (const QString& prefix : Prefixes)
                if (line.startsWith("novenar-fault: ") && text.startsWith(prefix))
                    return Call::Named(text.mid(prefix.size()));
        }
        return {};
    }
};

struct Fault {
    const char* Name;
    const char* Action;
    Before Stands;
    const char* Lacks;  // what the disk lacks: calls that always fail (see FaultLibrary.cpp)
    const char* Says;   // the words for the error of a failed call
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.Name;
}

// A user's extended attribute of the old file, which the new file must have too.
constexpr const char* Attribute = "user.novenar-test";

QByteArray AttributeOf(const QString& path)
{
    char value[64] = {};
    const ssize_t length = getxattr(QFile::encodeName(path).constData(), Attribute, value, sizeof value);
    return length < 0 ? QByteArray("<none>") : QByteArray(value, static_cast<qsizetype>(length));
}

class SaveFaultsTest : public ::testing::Test {
protected:
    QTemporaryDir Scratch;
    QString Folder;
    bool Attributes = false;  // whether the test's disk keeps the user's extended attributes
    QString Limit;            // a file-size limit for the save, in bytes

    void SetUp() override
    {
        ASSERT_TRUE(QDir(Scratch.path()).mkdir("puzzles"));
        Folder = QDir(Scratch.filePath("puzzles")).canonicalPath();
        Attributes = setxattr(QFile::encodeName(Folder).constData(), Attribute, "probe", 5, 0) == 0;
    }

    QString Target() const { return Folder + "/p.txt"; }

    Child Save(long at, const QString& action, const QString& lacks = {}, bool trace = false,
               const QString& only = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", NOVENAR_FAULT_LIBRARY);
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        environment.insert("NOVENAR_FAULT_DIR", Folder);
        environment.insert("NOVENAR_FAULT_AT", QString::number(at));
        environment.insert("NOVENAR_FAULT_DO", action);
        environment.insert("NOVENAR_FAULT_ONLY", only);
        environment.insert("NOVENAR_FAULT_ALWAYS", lacks);
        if (trace)
            environment.insert("NOVENAR_FAULT_TRACE", "1");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(NOVENAR_SAVE_CHILD), Limit.isEmpty() ? QStringList{Target()} : QStringList{Target(), Limit});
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

    // The calls of a save that meets no fault, in order.
    std::vector<Call> Trace(const QString& lacks) const
    {
        const Child child = Save(0, "count", lacks, true);
        EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output) << qPrintable(child.Faults);
        std::vector<Call> calls;
        for (const QString& line : child.Faults.split(u'\n')) {
            static const QString Prefix = QStringLiteral("novenar-fault: call ");
            if (line.startsWith(Prefix))
                calls.push_back(Call::Named(line.section(QStringLiteral(": "), 2)));
        }
        return calls;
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

    // Before each run: the old file, with an extended attribute where the disk keeps them, a
    // link to it, or nothing.
    void Prepare(Before stands, const QByteArray& old = SavedPuzzle) const
    {
        for (const QString& entry : Entries())
            QFile::remove(Folder + "/" + entry);
        if (stands == Before::Nothing)
            return;
        QFile file(stands == Before::OldFile ? Target() : Folder + "/real.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
        file.close();
        if (Attributes) {
            ASSERT_EQ(setxattr(QFile::encodeName(file.fileName()).constData(), Attribute, "kept", 4, 0), 0);
        }
        if (stands == Before::LinkToOldFile) {
            ASSERT_TRUE(QFile::link("real.txt", Target()));
        }
        if (stands == Before::AbsoluteLinkToOldFile) {
            ASSERT_TRUE(QFile::link(Folder + "/real.txt", Target()));
        }
    }

    static bool Link(Before stands) { return stands == Before::LinkToOldFile || stands == Before::AbsoluteLinkToOldFile; }

    // The name of the file the save replaces or makes, and the names the folder holds first.
    static QString Replaced(Before stands) { return Link(stands) ? "real.txt" : "p.txt"; }
    static QStringList Initially(Before stands)
    {
        switch (stands) {
        case Before::Nothing: return {};
        case Before::OldFile: return {"p.txt"};
        case Before::LinkToOldFile:
        case Before::AbsoluteLinkToOldFile: return {"p.txt", "real.txt"};
        }
        return {};
    }
    static QStringList Afterwards(Before stands) { return Link(stands) ? Initially(stands) : QStringList{"p.txt"}; }
    static QByteArray Old(Before stands) { return stands == Before::Nothing ? QByteArray("<missing>") : SavedPuzzle; }

    // Whether the new file had taken its place, as its new name or over the old file, when the
    // call `at` (from 1) came.
    static bool PlacedBefore(const std::vector<Call>& calls, std::size_t at, Before stands)
    {
        for (std::size_t i = 0; i + 1 < at; ++i)
            if ((calls[i].Function == "renameat" || calls[i].Function == "linkat") && calls[i].Object == Replaced(stands))
                return true;
        return false;
    }
};

enum class Outcome { NotSaved, SavedUnconfirmed, Saved };

// Calls of the save that read or give the file's attributes other than its mode: the access ACL
// and the user's extended attributes. The old file is opened by its name, to read them only.
bool AboutAttributes(const Call& call, const QString& replaced)
{
    return call.Function.endsWith("xattr") ||
           (call.Object == replaced && call.Kind.isEmpty() && (call.Function == "openat" || call.Function == "close"));
}

// What a failure of `call` with `error` must come to; `placed`: whether the new file was in
// place before it. The failures that change nothing a user would see, and why:
Outcome Expected(const Call& call, bool placed, int error, bool oldFile, const QString& replaced = "p.txt")
{
    // the old file's descriptor, open to read its attributes, closes with nothing written;
    if (call.Function == "close" && AboutAttributes(call, replaced))
        return Outcome::Saved;
    // an attribute the user may not read or set, or that the disk lacks, is not copied;
    if (AboutAttributes(call, replaced) && (error == EPERM || error == EACCES || error == EOPNOTSUPP))
        return Outcome::Saved;
    // a folder that lets the user write the file but not replace it (a sticky folder) has the
    // file written in place;
    if (oldFile && call.Function == "renameat" && (error == EPERM || error == EACCES))
        return Outcome::Saved;
    // the folder's descriptors, and the one the kernel gave to look at a link's file, close
    // with nothing written through them;
    if (call.Function == "close" && (call.Kind == "O_PATH" || call.Kind == "O_DIRECTORY"))
        return Outcome::Saved;
    // an unnamed new file that is given up for a named one vanishes however its close goes;
    if (call.Function == "close" && call.Kind == "O_TMPFILE" && !placed)
        return Outcome::Saved;
    // an unnamed file that cannot be given a name (no /proc, a disk without links) is given
    // up for a named one, as is one on a disk that lacks a call on it;
    if (call.Function == "linkat" || (error == EOPNOTSUPP && call.Kind == "O_TMPFILE" && !placed))
        return Outcome::Saved;
    // an owner or group that only root may give leaves the new file the user's, as any file
    // the user makes;
    if (call.Function == "fchown" && error == EPERM)
        return Outcome::Saved;
    // a folder that takes no new file has a writable old file written where it stands.
    if (oldFile && (error == EACCES || error == EPERM) && call.Function.startsWith("open") &&
        (call.Kind == "O_TMPFILE" || call.Kind == "O_CREAT"))
        return Outcome::Saved;
    return placed ? Outcome::SavedUnconfirmed : Outcome::NotSaved;
}

int ErrnoOf(const QString& action)
{
    static const QMap<QString, int> Known = {{"fail:EIO", EIO},         {"fail:ENOSPC", ENOSPC},
                                             {"fail:EDQUOT", EDQUOT},   {"fail:EPERM", EPERM},
                                             {"fail:EOPNOTSUPP", EOPNOTSUPP}};
    return Known.value(action, 0);
}

// Lacks that send the save another way: a disk without unnamed files (FUSE, network shares,
// exFAT), a system without /proc (a chroot, a small container), a folder that may be written
// and searched but not read, and one that takes no new file.
constexpr const char* Named = "O_TMPFILE:EOPNOTSUPP";
constexpr const char* WithoutProc = "linkat:ENOENT";
constexpr const char* SearchOnly = "O_DIRECTORY:EACCES";
constexpr const char* NoNewFile = "O_TMPFILE:EACCES";
constexpr const char* NotReplaceable = "renameat:EPERM";

class FailedCallTest : public SaveFaultsTest, public ::testing::WithParamInterface<Fault> {};
class KilledSaveTest : public SaveFaultsTest, public ::testing::WithParamInterface<Fault> {};

// Every call failed in turn: the save says what became of it, in Russian, as the call that
// failed demands. Not saved: the old file byte for byte. Saved but not confirmed by the disk:
// the new file in place. Saved: the new file, and no word. Nothing else stays in the folder.
TEST_P(FailedCallTest, EveryCallFailedInTurn)
{
    const Fault& fault = GetParam();
    Prepare(fault.Stands);
    const std::vector<Call> calls = Trace(fault.Lacks);
    const QString file = Folder + "/" + Replaced(fault.Stands);
    const QString says = QString::fromUtf8(fault.Says);
    for (std::size_t at = 1; at <= calls.size(); ++at) {
        Prepare(fault.Stands);
        const Child child = Save(static_cast<long>(at), fault.Action, fault.Lacks);
        const Call& call = calls[at - 1];
        ASSERT_FALSE(child.Killed) << qPrintable(child.Faults);
        ASSERT_EQ(child.Met(), call) << "call " << at << ": " << qPrintable(child.Faults);
        const Outcome outcome = Expected(call, PlacedBefore(calls, at, fault.Stands), ErrnoOf(fault.Action),
                                         fault.Stands != Before::Nothing, Replaced(fault.Stands));
        SCOPED_TRACE(::testing::Message() << "call " << at << ": " << call << ", said: " << qPrintable(child.Output));
        switch (outcome) {
        case Outcome::NotSaved:
            EXPECT_EQ(child.ExitCode, 1);
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: " + says);
            EXPECT_EQ(Read(file), Old(fault.Stands));
            EXPECT_EQ(Entries(), Initially(fault.Stands));
            break;
        case Outcome::SavedUnconfirmed:
            EXPECT_EQ(child.ExitCode, 1);
            EXPECT_EQ(child.Output, "Файл «" + Target() + "» записан, но диск не подтвердил сохранение: " + says);
            EXPECT_EQ(Read(file), NewPuzzle);
            EXPECT_EQ(Entries(), Afterwards(fault.Stands));
            break;
        case Outcome::Saved:
            EXPECT_EQ(child.ExitCode, 0);
            EXPECT_EQ(child.Output, "");
            EXPECT_EQ(Read(file), NewPuzzle);
            EXPECT_EQ(Entries(), Afterwards(fault.Stands));
            break;
        }
        // The old file's attribute is the new file's too, unless it could not be read or set.
        if (Attributes && fault.Stands != Before::Nothing && outcome != Outcome::NotSaved &&
            !AboutAttributes(call, Replaced(fault.Stands))) {
            EXPECT_EQ(AttributeOf(file), "kept");
        }
        if (Link(fault.Stands)) {
            EXPECT_TRUE(QFileInfo(Target()).isSymLink()) << "the link was replaced";
        }
    }
    std::printf("%s: %zu fault points swept\n", fault.Name, calls.size());
    EXPECT_GE(calls.size(), 8u) << "the save makes fewer calls into its folder than it should";
}

// Killed at every call: afterwards the file is the old one or the new one, whole. A file of
// the save's own stays only between its making and the rename that puts it in place: no call
// of Linux replaces a file with an unnamed one, and a disk without unnamed files names the new
// file from the start. It holds the new bytes, whole once an unnamed file was named.
TEST_P(KilledSaveTest, KilledAtEveryCall)
{
    const Fault& fault = GetParam();
    Prepare(fault.Stands);
    const std::vector<Call> calls = Trace(fault.Lacks);
    const bool after = QString::fromLatin1(fault.Action) == "kill-after";
    for (std::size_t at = 1; at <= calls.size(); ++at) {
        Prepare(fault.Stands);
        const Child child = Save(static_cast<long>(at), fault.Action, fault.Lacks);
        ASSERT_TRUE(child.Killed) << "call " << at << ": " << qPrintable(child.Output);
        ASSERT_EQ(child.Met(), calls[at - 1]) << "call " << at << ": " << qPrintable(child.Faults);
        SCOPED_TRACE(::testing::Message() << "call " << at << ": " << calls[at - 1]);

        const QByteArray now = Read(Target());
        EXPECT_TRUE(now == NewPuzzle || now == Old(fault.Stands)) << now.constData();
        // The calls made before the kill, and whether a file of the save's own was made and
        // not yet renamed among them.
        const std::size_t done = after ? at : at - 1;
        const Call* made = nullptr;
        bool renamed = false;
        for (std::size_t i = 0; i < done; ++i) {
            const Call& call = calls[i];
            if (call.Temporary() && (call.Function == "linkat" || call.Kind == "O_CREAT"))
                made = &call;
            if (call.Function == "renameat")
                renamed = true;
        }
        QStringList stray = Entries();
        for (const QString& name : Initially(fault.Stands))
            stray.removeAll(name);
        stray.removeAll("p.txt");
        if (made && !renamed && stray.size() == 1) {
            const QByteArray left = Read(Folder + "/" + stray[0]);
            EXPECT_TRUE(stray[0].startsWith(".novenar-"));
            if (made->Function == "linkat") {
                EXPECT_EQ(left, NewPuzzle) << "a half file was named";
            } else {
                EXPECT_TRUE(NewPuzzle.startsWith(left)) << left.constData();
            }
        } else {
            EXPECT_EQ(stray, QStringList()) << qPrintable(child.Faults);
        }
    }
    Prepare(fault.Stands);
    const Child whole = Save(static_cast<long>(calls.size()) + 1, fault.Action, fault.Lacks);
    EXPECT_FALSE(whole.Killed);
    EXPECT_EQ(whole.ExitCode, 0) << qPrintable(whole.Output);
    std::printf("%s: %zu fault points swept\n", fault.Name, calls.size());
    EXPECT_GE(calls.size(), 8u);
}

const Fault FailedCalls[] = {
    {"InputOutputOverAnOldFile", "fail:EIO", Before::OldFile, "", "ошибка ввода-вывода"},
    {"InputOutputForANewFile", "fail:EIO", Before::Nothing, "", "ошибка ввода-вывода"},
    {"NoSpaceOverAnOldFile", "fail:ENOSPC", Before::OldFile, "", "нет места на диске"},
    {"QuotaOverAnOldFile", "fail:EDQUOT", Before::OldFile, "", "превышена дисковая квота"},
    {"InputOutputThroughALink", "fail:EIO", Before::LinkToOldFile, "", "ошибка ввода-вывода"},
    {"InputOutputThroughAnAbsoluteLink", "fail:EIO", Before::AbsoluteLinkToOldFile, "", "ошибка ввода-вывода"},
    {"NotPermittedOverAnOldFile", "fail:EPERM", Before::OldFile, "", "нет доступа"},
    {"NotSupportedOverAnOldFile", "fail:EOPNOTSUPP", Before::OldFile, "", "диск не поддерживает эту операцию"},
    {"NamedOverAnOldFile", "fail:EIO", Before::OldFile, Named, "ошибка ввода-вывода"},
    {"NamedForANewFile", "fail:EIO", Before::Nothing, Named, "ошибка ввода-вывода"},
    {"WithoutProcOverAnOldFile", "fail:EIO", Before::OldFile, WithoutProc, "ошибка ввода-вывода"},
    {"WithoutProcForANewFile", "fail:EIO", Before::Nothing, WithoutProc, "ошибка ввода-вывода"},
    {"SearchOnlyFolderOverAnOldFile", "fail:EIO", Before::OldFile, SearchOnly, "ошибка ввода-вывода"},
};

const Fault Kills[] = {
    {"BeforeTheCallOverAnOldFile", "kill", Before::OldFile, "", ""},
    {"AfterTheCallOverAnOldFile", "kill-after", Before::OldFile, "", ""},
    {"BeforeTheCallForANewFile", "kill", Before::Nothing, "", ""},
    {"AfterTheCallForANewFile", "kill-after", Before::Nothing, "", ""},
    {"NamedBeforeTheCallOverAnOldFile", "kill", Before::OldFile, Named, ""},
    {"NamedAfterTheCallOverAnOldFile", "kill-after", Before::OldFile, Named, ""},
    {"NamedBeforeTheCallForANewFile", "kill", Before::Nothing, Named, ""},
    {"NamedAfterTheCallForANewFile", "kill-after", Before::Nothing, Named, ""},
    {"WithoutProcBeforeTheCallOverAnOldFile", "kill", Before::OldFile, WithoutProc, ""},
    {"WithoutProcAfterTheCallOverAnOldFile", "kill-after", Before::OldFile, WithoutProc, ""},
    {"WithoutProcBeforeTheCallForANewFile", "kill", Before::Nothing, WithoutProc, ""},
    {"WithoutProcAfterTheCallForANewFile", "kill-after", Before::Nothing, WithoutProc, ""},
};

INSTANTIATE_TEST_SUITE_P(Disk, FailedCallTest, ::testing::ValuesIn(FailedCalls),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Disk, KilledSaveTest, ::testing::ValuesIn(Kills),
                         [](const auto& info) { return std::string(info.param.Name); });

// The road that writes the old file where it stands: a folder that takes no new file, or one
// that lets the user write the file but not replace it (a sticky folder). Each call failed in
// turn, with old files shorter, as long as and longer than the new one. Until the old bytes are
// written over, a failure keeps them byte for byte; after, the save says what the file holds.
struct InPlaceFault {
    const char* Name;
    const char* Action;
    const char* Lacks;  // the road: NoNewFile or NotReplaceable
    int OldSize;        // the old file's size, in bytes: its puzzle cut short, or with notes after it
    mode_t Mode;
    const char* Says;
};

void PrintTo(const InPlaceFault& fault, std::ostream* os)
{
    *os << fault.Name;
}

class InPlaceTest : public SaveFaultsTest, public ::testing::WithParamInterface<InPlaceFault> {
protected:
    QByteArray OldBytes() const
    {
        const int size = GetParam().OldSize;
        return size <= SavedPuzzle.size() ? SavedPuzzle.left(size)
                                          : SavedPuzzle + QByteArray(size - SavedPuzzle.size(), 'n');
    }

    void PrepareOld() const
    {
        Prepare(Before::OldFile, OldBytes());
        ASSERT_EQ(chmod(QFile::encodeName(Target()).constData(), GetParam().Mode), 0);
    }

    mode_t ModeNow() const
    {
        struct stat status {};
        return stat(QFile::encodeName(Target()).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
};

TEST_P(InPlaceTest, EveryCallFailedInTurnLosesNoFile)
{
    const InPlaceFault& fault = GetParam();
    PrepareOld();
    const std::vector<Call> calls = Trace(fault.Lacks);
    // The road's own calls: from the open of the file for writing, which is the last open of
    // it (the one before reads its attributes), to its close.
    std::size_t open = calls.size(), head = calls.size(), closed = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == Call{"openat", "p.txt", ""})
            open = i;
        if (calls[i].Function == "pwrite")
            head = i;  // the writing over the old bytes comes after what goes past the old end
        if (calls[i] == Call{"close", "p.txt", ""})
            closed = i;
    }
    ASSERT_LT(open, head);
    ASSERT_LT(head, closed);
    const QString says = QString::fromUtf8(fault.Says);
    const QByteArray old = OldBytes();
    const int error = ErrnoOf(fault.Action);
    int emptied = 0;
    for (std::size_t at = 1; at <= calls.size(); ++at) {
        PrepareOld();
        const Child child = Save(static_cast<long>(at), fault.Action, fault.Lacks);
        const Call& call = calls[at - 1];
        const std::size_t i = at - 1;
        ASSERT_FALSE(child.Killed) << qPrintable(child.Faults);
        ASSERT_EQ(child.Met(), call) << "call " << at << ": " << qPrintable(child.Faults);
        SCOPED_TRACE(::testing::Message() << "call " << at << ": " << call << ", said: " << qPrintable(child.Output));
        const QByteArray now = Read(Target());
        if (now.isEmpty())
            ++emptied;
        QStringList stray = Entries();
        stray.removeAll("p.txt");
        // The new file that could not replace the old one is removed before the old is written.
        if (call.Function == "unlinkat" && call.Temporary()) {
            EXPECT_EQ(child.ExitCode, 0);
            EXPECT_EQ(now, NewPuzzle);
            EXPECT_EQ(stray.size(), 1) << "the disk refused to remove it";
            continue;
        }
        EXPECT_EQ(stray, QStringList());
        Outcome outcome = Expected(call, false, error, true);
        const char* holds = nullptr;  // what a failure after the old bytes changed says
        if (i >= open && i <= head)
            outcome = call.Function == "fallocate" && error == EOPNOTSUPP ? Outcome::Saved : Outcome::NotSaved;
        else if (i > head && i <= closed)
            outcome = call.Function == "fchmod" && error == EPERM ? Outcome::Saved : Outcome::SavedUnconfirmed;
        if (call.Function == "ftruncate" && i > head)
            holds = "; в файле новая головоломка, но за ней остался конец старого файла";
        if (holds) {
            EXPECT_EQ(child.ExitCode, 1);
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: " + says + QString::fromUtf8(holds));
            EXPECT_EQ(now, NewPuzzle + old.mid(NewPuzzle.size()));
            continue;
        }
        switch (outcome) {
        case Outcome::NotSaved:
            EXPECT_EQ(child.ExitCode, 1);
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: " + says);
            EXPECT_EQ(now, old) << "the old file changed";
            EXPECT_EQ(ModeNow(), fault.Mode);
            break;
        case Outcome::SavedUnconfirmed:
            EXPECT_EQ(child.ExitCode, 1);
            EXPECT_EQ(child.Output, "Файл «" + Target() + "» записан, но диск не подтвердил сохранение: " + says);
            EXPECT_EQ(now, NewPuzzle);
            break;
        case Outcome::Saved:
            EXPECT_EQ(child.ExitCode, 0);
            EXPECT_EQ(child.Output, "");
            EXPECT_EQ(now, NewPuzzle);
            // The kernel clears set-id bits when anyone but root writes; only the mode's own
            // call sets them again.
            EXPECT_EQ(ModeNow(), call.Function == "fchmod" && geteuid() != 0 ? fault.Mode & ~06000 : fault.Mode);
            break;
        }
        if (Attributes) {
            EXPECT_EQ(AttributeOf(Target()), "kept") << "the file written in place is the same file";
        }
    }
    EXPECT_EQ(emptied, 0);
    std::printf("%s: %zu fault points swept, %d files emptied\n", fault.Name, calls.size(), emptied);
}

constexpr int Shorter = 11, AsLong = 99, Longer = 300;

const InPlaceFault InPlaceFaults[] = {
    {"NoSpaceOverAShorterFile", "fail:ENOSPC", NoNewFile, Shorter, 0644, "нет места на диске"},
    {"NoSpaceOverAFileAsLong", "fail:ENOSPC", NoNewFile, AsLong, 0644, "нет места на диске"},
    {"NoSpaceOverALongerFile", "fail:ENOSPC", NoNewFile, Longer, 0644, "нет места на диске"},
    {"QuotaOverAShorterFile", "fail:EDQUOT", NoNewFile, Shorter, 0644, "превышена дисковая квота"},
    {"QuotaOverALongerFile", "fail:EDQUOT", NoNewFile, Longer, 0644, "превышена дисковая квота"},
    {"InputOutputOverAShorterFile", "fail:EIO", NoNewFile, Shorter, 0644, "ошибка ввода-вывода"},
    {"InputOutputOverALongerFile", "fail:EIO", NoNewFile, Longer, 0644, "ошибка ввода-вывода"},
    {"InputOutputOverASetIdFile", "fail:EIO", NoNewFile, AsLong, 06755, "ошибка ввода-вывода"},
    {"NotPermittedOverASetIdFile", "fail:EPERM", NoNewFile, AsLong, 04755, "нет доступа"},
    {"NotSupportedOverALongerFile", "fail:EOPNOTSUPP", NoNewFile, Longer, 0644, "диск не поддерживает эту операцию"},
    {"NotReplaceableNoSpaceOverAShorterFile", "fail:ENOSPC", NotReplaceable, Shorter, 0644, "нет места на диске"},
    {"NotReplaceableNoSpaceOverALongerFile", "fail:ENOSPC", NotReplaceable, Longer, 0644, "нет места на диске"},
    {"NotReplaceableQuotaOverAFileAsLong", "fail:EDQUOT", NotReplaceable, AsLong, 0644, "превышена дисковая квота"},
    {"NotReplaceableInputOutputOverALongerFile", "fail:EIO", NotReplaceable, Longer, 02755, "ошибка ввода-вывода"},
};

INSTANTIATE_TEST_SUITE_P(Disk, InPlaceTest, ::testing::ValuesIn(InPlaceFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// A write that goes only part-way and then fails, at a file-size limit: what went past the old
// end is cut off again, and a failure over the old bytes says what the file holds.
TEST_F(SaveFaultsTest, AWriteInPlaceCutShortSaysWhatTheFileHolds)
{
    const QByteArray longer = SavedPuzzle + QByteArray(201, 'n');
    const struct {
        const char* Name;
        QByteArray Old;
        const char* Limit;
        QByteArray After;
        const char* Holds;
    } cases[] = {
        {"past the old end", SavedPuzzle.left(11), "50", SavedPuzzle.left(11), ""},
        {"over the old bytes", longer, "50", NewPuzzle.left(50) + longer.mid(50),
         "; файл перезаписан лишь отчасти: в начале часть новой головоломки, дальше старое содержимое"},
        {"at once", longer, "0", longer, ""},
        {"none, the limit above the new bytes", longer, "99", NewPuzzle, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Prepare(Before::OldFile, c.Old);
        Limit = c.Limit;
        const Child child = Save(0, "count", NoNewFile);
        if (!c.Holds) {
            EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output);
        } else {
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: файл слишком большой" + QString::fromUtf8(c.Holds));
        }
        EXPECT_EQ(Read(Target()), c.After);
        EXPECT_EQ(Entries(), QStringList{"p.txt"});
    }
    // The end is cut off again where nothing over the old bytes was written: shown when that
    // cut fails too.
    Limit.clear();
    Prepare(Before::OldFile, SavedPuzzle.left(11));
    const Child child = Save(2, "fail:EIO", "O_TMPFILE:EACCES,ftruncate:EIO", false, "pwrite");
    EXPECT_EQ(child.Met(), (Call{"pwrite", "p.txt", ""}));
    EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() +
                                "»: ошибка ввода-вывода; старое содержимое файла цело, но за ним осталась часть новой головоломки");
    EXPECT_EQ(Read(Target()), SavedPuzzle.left(11) + NewPuzzle.mid(11));
}

// A share that makes a rename or a link and then loses its answer (a dropped reply, a
// retransmission that finds the work done): the save looks whether the name is now the new
// file, and is then a save, with no name of its own left behind.
TEST_F(SaveFaultsTest, ARenameOrALinkMadeButReportedFailedIsASave)
{
    const struct {
        const char* Name;
        Before Stands;
        const char* Lacks;
        const char* Only;
        long At;
        const char* Action;
    } cases[] = {
        {"the rename over the old file", Before::OldFile, "", "renameat", 1, "fail-after:ECONNABORTED"},
        {"the rename of a named new file", Before::OldFile, Named, "renameat", 1, "fail-after:EIO"},
        {"the rename through a link", Before::LinkToOldFile, "", "renameat", 1, "fail-after:ETIMEDOUT"},
        {"the link of a new file, said to exist", Before::Nothing, "", "linkat", 1, "fail-after:EEXIST"},
        {"the link of a new file", Before::Nothing, "", "linkat", 1, "fail-after:EIO"},
        {"the link of the hidden name", Before::OldFile, "", "linkat", 1, "fail-after:EIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Prepare(c.Stands);
        const Child child = Save(c.At, c.Action, c.Lacks, false, c.Only);
        EXPECT_EQ(child.Met().Function, c.Only) << qPrintable(child.Faults);
        EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output);
        EXPECT_EQ(child.Output, "");
        EXPECT_EQ(Read(Folder + "/" + Replaced(c.Stands)), NewPuzzle);
        EXPECT_EQ(Entries(), Afterwards(c.Stands));
    }
}

TEST_F(SaveFaultsTest, AFailedFlushFailsTheSaveAndKeepsTheOldFile)
{
    Prepare(Before::OldFile);
    const Child child = Save(1, "fail:EIO", {}, false, "fsync");
    EXPECT_EQ(child.ExitCode, 1);
    EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: ошибка ввода-вывода");
    EXPECT_EQ(Read(Target()), SavedPuzzle);
    EXPECT_EQ(Entries(), QStringList{"p.txt"});
}

// The link swapped for one to another file before each call in turn. The file written is the
// one the kernel reached when it followed the link; a link that changed between that and the
// save's own reading of it writes nothing, and the save says the path changed.
TEST_F(SaveFaultsTest, ALinkSwappedAtAnyMomentNeverRedirectsTheSave)
{
    const auto prepare = [this] {
        Prepare(Before::LinkToOldFile);
        QFile other(Folder + "/other.txt");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(SavedPuzzle);
    };
    prepare();
    const std::vector<Call> calls = Trace({});
    const auto find = [&](const Call& wanted) {
        return std::size_t(std::find(calls.begin(), calls.end(), wanted) - calls.begin()) + 1;
    };
    const std::size_t followed = find({"openat", "p.txt", "O_PATH"});
    const std::size_t read = find({"readlinkat", "p.txt", ""});
    ASSERT_LT(followed, read);
    ASSERT_LE(read, calls.size());
    for (std::size_t at = 1; at <= calls.size(); ++at) {
        prepare();
        const Child child = Save(static_cast<long>(at), "relink:" + Target() + ":other.txt");
        ASSERT_EQ(child.Met(), calls[at - 1]) << "call " << at << ": " << qPrintable(child.Faults);
        SCOPED_TRACE(::testing::Message() << "swapped before call " << at << ": " << calls[at - 1]);
        const bool kernelMetOld = followed < at;
        const bool readOld = read < at;
        if (kernelMetOld == readOld) {
            EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output);
            EXPECT_EQ(Read(Folder + "/real.txt"), kernelMetOld ? NewPuzzle : SavedPuzzle);
            EXPECT_EQ(Read(Folder + "/other.txt"), kernelMetOld ? SavedPuzzle : NewPuzzle);
        } else {
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: путь к файлу изменился во время сохранения");
            EXPECT_EQ(Read(Folder + "/real.txt"), SavedPuzzle);
            EXPECT_EQ(Read(Folder + "/other.txt"), SavedPuzzle);
        }
        EXPECT_TRUE(QFileInfo(Target()).isSymLink());
        EXPECT_EQ(Entries(), (QStringList{"other.txt", "p.txt", "real.txt"}));
    }
    std::printf("a link swapped: %zu fault points swept\n", calls.size());
}

// On the road that writes an old file in place, the file replaced by another before each call
// in turn. Replaced before the save looked at it, the other file is written; between that look
// and the open, nothing is written and the save says the path changed; after the open, the
// file opened is written, and the other stays at the name: writing in place cannot be all or
// nothing.
TEST_F(SaveFaultsTest, AFileSwappedInIsWrittenInPlaceOnlyIfItWasTheOneLookedAt)
{
    Prepare(Before::OldFile);
    const std::vector<Call> calls = Trace(NoNewFile);
    const auto find = [&](const Call& wanted) {
        return std::size_t(std::find(calls.begin(), calls.end(), wanted) - calls.begin()) + 1;
    };
    const std::size_t looked = find({"fstatat", "p.txt", ""});
    const std::size_t opened = find({"openat", "p.txt", ""});
    ASSERT_LT(looked, opened);
    ASSERT_LE(opened, calls.size());
    for (std::size_t at = 1; at <= calls.size(); ++at) {
        Prepare(Before::OldFile);
        const Child child = Save(static_cast<long>(at), "replace:" + Target(), NoNewFile);
        ASSERT_EQ(child.Met(), calls[at - 1]) << "call " << at << ": " << qPrintable(child.Faults);
        SCOPED_TRACE(::testing::Message() << "replaced before call " << at << ": " << calls[at - 1]);
        if (at > looked && at <= opened) {
            EXPECT_EQ(child.Output, "Не удалось сохранить «" + Target() + "»: путь к файлу изменился во время сохранения");
        } else {
            EXPECT_EQ(child.ExitCode, 0) << qPrintable(child.Output);
        }
        EXPECT_EQ(Read(Target()), at <= looked ? NewPuzzle : QByteArray("swapped in"));
        EXPECT_EQ(Entries(), QStringList{"p.txt"});
    }
    std::printf("a file swapped in: %zu fault points swept\n", calls.size());
}

// A network share that goes away is said in Russian: before the rename the save failed and
// the old file stays; after it, the new file is in place and the disk did not confirm it.
struct ShareError {
    const char* Name;
    const char* Action;
    const char* Says;
};

void PrintTo(const ShareError& error, std::ostream* os)
{
    *os << error.Name;
}

class ShareErrorTest : public SaveFaultsTest, public ::testing::WithParamInterface<ShareError> {};

TEST_P(ShareErrorTest, IsSaidBeforeAndAfterTheRename)
{
    const ShareError& error = GetParam();
    const QString says = QString::fromUtf8(error.Says);
    Prepare(Before::OldFile);
    const Child before = Save(1, error.Action, {}, false, "fsync");  // the new file's flush
    EXPECT_EQ(before.Output, "Не удалось сохранить «" + Target() + "»: " + says);
    EXPECT_EQ(Read(Target()), SavedPuzzle);

    Prepare(Before::OldFile);
    const Child after = Save(2, error.Action, {}, false, "fsync");  // the folder's
    EXPECT_EQ(after.Met(), (Call{"fsync", ".", "O_DIRECTORY"}));
    EXPECT_EQ(after.Output, "Файл «" + Target() + "» записан, но диск не подтвердил сохранение: " + says);
    EXPECT_EQ(Read(Target()), NewPuzzle);
    EXPECT_EQ(Entries(), QStringList{"p.txt"});
}

const ShareError ShareErrors[] = {
    {"ConnectionAborted", "fail:ECONNABORTED", "связь с сетевым диском прервана"},
    {"NotConnected", "fail:ENOTCONN", "нет связи с сетевым диском"},
    {"Stale", "fail:ESTALE", "файл на сетевом диске изменён или удалён на сервере"},
    {"TimedOut", "fail:ETIMEDOUT", "сетевой диск не отвечает"},
    {"HostDown", "fail:EHOSTDOWN", "сервер сетевого диска недоступен"},
};

INSTANTIATE_TEST_SUITE_P(Disk, ShareErrorTest, ::testing::ValuesIn(ShareErrors),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace novenar::testing
