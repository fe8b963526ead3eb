// A folder that stalls on command, for tests: the stalled_folder program mounted, its gate
// opened and closed, and what it held of each thread's calls.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <map>

namespace novenar::testing {

// Closes the gate of a stalled_folder whose control folder is `control`: every call into its
// mount then waits until the gate opens.
inline bool CloseTheGate(const QString& control)
{
    QFile gate(control + QStringLiteral("/closed"));
    return gate.open(QIODevice::WriteOnly);
}

// Makes each call into the stalled_folder whose control folder is `control` take a fifth of a
// millisecond more, as on a far server, or no longer.
inline bool SetSlow(const QString& control, bool slow)
{
    QFile marker(control + QStringLiteral("/slow"));
    return slow ? marker.open(QIODevice::WriteOnly) : (!marker.exists() || marker.remove());
}

// What the folder held of one thread's calls.
struct Held {
    int Calls = 0;        // calls that met the closed gate
    qint64 LongestMs = 0; // the longest wait of one, still waiting ones counted until now
};

// A share mounted at `root`/share mirroring `root`/back, controlled from `root`/control. The
// gate is open at first. The destructor opens it, unmounts and ends the program.
class StalledShare {
public:
    explicit StalledShare(const QString& root) : Root(root)
    {
        for (const char* folder : {"share", "back", "control"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            Reason = "no /dev/fuse: FUSE is not available here";
            return;
        }
        Program.setProcessChannelMode(QProcess::MergedChannels);
        Program.start(QStringLiteral(NOVENAR_STALLED_FOLDER), {Backing(), Path(), Control()});
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(Control() + QStringLiteral("/ready")) && waited.elapsed() < 20000 &&
               Program.state() != QProcess::NotRunning)
            QTest::qWait(20);
        // Mounted once the folder is another file system than the one it sits in.
        struct stat inside {}, outside {};
        if (stat(QFile::encodeName(Path()).constData(), &inside) == 0 &&
            stat(QFile::encodeName(root).constData(), &outside) == 0 && inside.st_dev != outside.st_dev)
            return;
        Program.waitForFinished(2000);
        Reason = "the stalled folder could not be mounted (an ordinary user needs fusermount3 and /dev/fuse): " +
                 Program.readAll().toStdString();
        Stop();
    }

    ~StalledShare() { Stop(); }
    StalledShare(const StalledShare&) = delete;
    StalledShare& operator=(const StalledShare&) = delete;

    bool Mounted() const { return Reason.empty(); }
    const std::string& Why() const { return Reason; }

    QString Path() const { return Root + QStringLiteral("/share"); }
    QString Backing() const { return Root + QStringLiteral("/back"); }
    QString Control() const { return Root + QStringLiteral("/control"); }

    void Stall() const { CloseTheGate(Control()); }
    // Each call takes a fifth of a millisecond more, or no longer does.
    void SlowDown(bool slow) const { SetSlow(Control(), slow); }
    void Release() const { QFile::remove(Control() + QStringLiteral("/closed")); }
    bool Stalled() const { return QFileInfo::exists(Control() + QStringLiteral("/closed")); }

    // Each thread's held calls, by thread id, from the folder's log.
    std::map<qint64, Held> HeldCalls() const
    {
        QFile log(Control() + QStringLiteral("/log"));
        std::map<qint64, Held> held;
        if (!log.open(QIODevice::ReadOnly))
            return held;
        std::map<qint64, qint64> since;  // a thread waits in one call at a time
        const qint64 now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');  // what tid call path ms
            if (fields.size() < 5)
                continue;
            const qint64 thread = fields[1].toLongLong();
            const qint64 at = fields.last().toLongLong();
            if (fields[0] == "hold") {
                since[thread] = at;
                ++held[thread].Calls;
            } else if (since.count(thread)) {
                held[thread].LongestMs = std::max(held[thread].LongestMs, at - since[thread]);
                since.erase(thread);
            }
        }
        for (const auto& [thread, start] : since)
            held[thread].LongestMs = std::max(held[thread].LongestMs, now - start);
        return held;
    }

private:
    void Stop()
    {
        Release();
        if (Program.state() == QProcess::NotRunning)
            return;
        const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (!unmount.isEmpty())
            QProcess::execute(unmount, {QStringLiteral("-u"), QStringLiteral("-z"), Path()});
        Program.terminate();
        if (!Program.waitForFinished(5000)) {
            Program.kill();
            Program.waitForFinished(5000);
        }
    }

    QString Root;
    QProcess Program;
    std::string Reason;
};

}  // namespace novenar::testing
