// The real window with the fault-injection library armed on a folder of its own (Linux, the
// library preloaded), and what the fault tests watch: the window's thread and a job's thread.
#pragma once

#include "FilesFixture.h"

#include "tests/faults/FaultLibrary.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace novenar::testing {

// The longest time the window's thread went without running its event loop while a disk job
// ran, from a timer that beats on that thread every 10 ms. A gap counts when the job ran at
// either of its ends, or started or ended within it: the menu bar's state says so.
class Heartbeat final : public QObject {
public:
    explicit Heartbeat(QWidget* menuBar) : MenuBar(menuBar)
    {
        MenuBar->installEventFilter(this);
        Clock.start();
        connect(&Timer, &QTimer::timeout, this, [this] { Beat(); });
        Timer.start(10);
    }

    qint64 LongestMs()
    {
        Beat();
        return Longest;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            Changed = true;
        return false;
    }

private:
    void Beat()
    {
        const qint64 now = Clock.elapsed();
        const bool running = !MenuBar->isEnabled();
        if (running || WasRunning || Changed)
            Longest = std::max(Longest, now - Last);
        Last = now;
        WasRunning = running;
        Changed = false;
    }

    QWidget* MenuBar;
    QElapsedTimer Clock;
    QTimer Timer;
    qint64 Last = 0;
    qint64 Longest = 0;
    bool WasRunning = false;
    bool Changed = false;
};

// Whether a thread of this process has the name `name`: a job's thread, stuck or not.
inline bool ThreadRuns(const QByteArray& name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
}

class FaultsFixture : public FilesFixture {
protected:
    FaultControls Faults = FaultControls::Find();
    QString Faulty;  // the folder whose calls fail or block

    void SetUp() override
    {
        ASSERT_NE(Faults.Arm, nullptr) << "the fault-injection library is not loaded (LD_PRELOAD)";
        FilesFixture::SetUp();
        ASSERT_TRUE(QDir(Folder.path()).mkdir("faulty"));
        Faulty = QDir(Folder.filePath("faulty")).canonicalPath();
        Watchdog = std::jthread([this](std::stop_token stop) { Watch(stop); });
    }

    void TearDown() override
    {
        if (Faults.Arm) {
            Watchdog.request_stop();
            Watchdog.join();
            EXPECT_FALSE(Rescued) << "a call stayed blocked for 20 s: the window's thread waited on it";
            Faults.Arm("", "", "", 0, "");
            Faults.Release();
        }
        FilesFixture::TearDown();
    }

    QString Puzzle() const { return Faulty + "/p.txt"; }

    // Only the calls of the job's thread count: Qt's own threads look at the folder too.
    void Arm(const char* thread, long at, const QString& action, const char* only = "")
    {
        Faults.Arm(Faulty.toUtf8(), thread, only, at, action.toUtf8());
    }

    // Everything in the folder, hidden names included.
    QStringList InTheFolder() const
    {
        return QDir(Faulty).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static void ClickCancel(QProgressDialog* dialog)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    }

private:
    // The tests release a blocked call within seconds. One still blocked after 20 s holds the
    // window's own thread, which can no longer release it: it is let go, so that the test
    // fails instead of hanging until CTest's timeout.
    void Watch(std::stop_token stop)
    {
        using Clock = std::chrono::steady_clock;
        Clock::time_point since{};
        bool blocked = false;
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!Faults.Blocked()) {
                blocked = false;
            } else if (!blocked) {
                blocked = true;
                since = Clock::now();
            } else if (Clock::now() - since > std::chrono::seconds(20)) {
                Rescued = true;
                Faults.Release();
                blocked = false;
            }
        }
    }

    std::jthread Watchdog;
    std::atomic<bool> Rescued{false};
};

}  // namespace novenar::testing
