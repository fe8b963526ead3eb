// What a screen reader hears of a disk job through the real window: the progress dialog's state
// every few seconds while it shows, and what became of the command after a Cancel. The job is
// held at a call by the fault-injection library (Linux, preloaded), so the wait lasts as long
// as the test wants; time is read from when the notifications came.
#include "FaultsFixture.h"
#include "Heard.h"

#include "ui/jobs/JobProgress.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace novenar::testing {
namespace {

using ui::TJobProgress;

struct Wait {
    const char* Name;
    const char* Stuck;  // the read's call that blocks
    const char* Said;   // what the dialog says meanwhile, as a sentence
};

void PrintTo(const Wait& wait, std::ostream* os)
{
    *os << wait.Name;
}

class JobNoticesTest : public HeardFixture {
protected:
    // The progress dialog's own words for the job's state: its label's last line.
    static QString StateOf(QProgressDialog* dialog) { return dialog->labelText().section(u'\n', -1); }

    // Starts File > Open on the puzzle, as a screen reader's press does, and returns once the
    // read has begun; `progress` answers its progress dialog.
    void StartOpen(std::function<void(QProgressDialog*)> progress = {})
    {
        Answers.AnswerFileDialog(Puzzle());
        if (progress)
            Answers.AnswerProgress(std::move(progress));
        PressForAScreenReader(Form->Open1);
        QCoreApplication::sendPostedEvents(Form.get(), QEvent::MetaCall);
    }

    // The job is over: the window is active again, as a window manager makes it once the
    // dialogs over it have gone (the offscreen platform makes none active).
    void BackToTheWindow()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !JobRunning(); }, 10000));
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
};

class WaitNoticesTest : public JobNoticesTest, public ::testing::WithParamInterface<Wait> {};

// Held at a call, the read is said again and again as the dialog says it, a period apart and
// not more often, and once it ends no more: the open's own word comes instead.
TEST_P(WaitNoticesTest, TheDialogsStateIsSaidEveryFewSecondsWhileItShows)
{
    StartAGame();
    WriteFile(Puzzle(), SavedPuzzle);
    HeardNotices& heard = *Heard;
    Arm("novenar-read", 1, "block", GetParam().Stuck);
    QString state;
    bool answered = false;
    StartOpen([&](QProgressDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
        state = StateOf(dialog);
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000)) << "no progress dialog";
    EXPECT_EQ(state + (state.endsWith(u'…') ? "" : "."), GetParam().Said);
    const QString said = GetParam().Said;
    constexpr std::size_t Several = 3;
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.Of(said).size() >= Several; }, 12 * TJobProgress::TellEveryMs))
        << "heard " << qPrintable(heard.Texts().join(" | "));
    EXPECT_TRUE(ProgressWatch::AnyUp());
    const auto notices = heard.Of(said);
    // Qt's coarse timers may come up to a twentieth early.
    for (std::size_t i = 1; i < notices.size(); ++i)
        EXPECT_GE(notices[i].AtMs - notices[i - 1].AtMs, TJobProgress::TellEveryMs * 9 / 10) << "notice " << i;

    const std::size_t before = heard.All.size();
    Faults.Release();
    BackToTheWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.Of("Открыт файл «p.txt». Режим: Игра.", before).empty(); }, 5000))
        << qPrintable(heard.Texts(before).join(" | "));
    QTest::qWait(TJobProgress::TellEveryMs * 3 / 2);
    EXPECT_EQ(heard.Of(said, before).size(), 0u) << "said after the job ended";
    std::printf("%s: %zu notices of %s during the wait, none in %d ms after it\n", GetParam().Name, notices.size(),
                qPrintable(said), TJobProgress::TellEveryMs * 3 / 2);
}

const Wait Waits[] = {
    {"BeforeTheFileOpens", "open", "Ожидание ответа от диска…"},
    {"WhileItIsRead", "read", "Прочитано 0 Б из 99 Б."},
};

INSTANTIATE_TEST_SUITE_P(Faults, WaitNoticesTest, ::testing::ValuesIn(Waits),
                         [](const auto& info) { return std::string(info.param.Name); });

// A job that ends before its dialog shows says nothing of its progress: only what it did.
TEST_F(JobNoticesTest, AJobOverBeforeItsDialogShowsSaysOnlyWhatItDid)
{
    StartAGame();
    WriteFile(Puzzle(), SavedPuzzle);
    HeardNotices& heard = *Heard;
    const std::size_t before = heard.All.size();
    ProgressWatch progress;
    StartOpen();
    BackToTheWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.Of("Открыт файл «p.txt». Режим: Игра.", before).empty(); }, 5000))
        << qPrintable(heard.Texts(before).join(" | "));
    QTest::qWait(TJobProgress::TellEveryMs * 3 / 2);
    EXPECT_EQ(progress.Shown, 0);
    EXPECT_EQ(heard.Texts(before).join(" | "), "Открыт файл «p.txt». Режим: Игра.");
}

// A Cancel of the read, by the dialog's button, by Escape or by Space on the button: the board
// stays as it was, and the window says so once, once the reader is back on the board, and
// says nothing of the job after.
TEST_F(JobNoticesTest, ACancelledOpenSaysTheBoardIsAsItWas)
{
    StartAGame();
    WriteFile(Puzzle(), SavedPuzzle);
    HeardNotices& heard = *Heard;
    const std::pair<const char*, std::function<void(QProgressDialog*)>> ways[] = {
        {"the button", [](QProgressDialog* dialog) { ClickCancel(dialog); }},
        {"Escape", [](QProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"Space", [](QProgressDialog* dialog) { QTest::keyClick(dialog->findChild<QPushButton*>(), Qt::Key_Space); }},
    };
    for (const auto& item : ways) {
        const char* way = item.first;  // clang before 16 captures no structured binding
        const auto& cancel = item.second;
        const std::size_t before = heard.All.size();
        Arm("novenar-read", 1, "block", "read");
        bool cancelled = false;
        StartOpen([&](QProgressDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
            const std::size_t waiting = heard.All.size();
            cancel(dialog);
            cancelled = true;
            // Not while the dialog goes: a reader would cut it short as it hears of the focus.
            EXPECT_EQ(heard.All.size(), waiting) << "said at once";
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled; }, 10000)) << way;
        BackToTheWindow();
        EXPECT_FALSE(ProgressWatch::AnyUp()) << way;
        const QString kept = "Открытие отменено, поле не изменилось.";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.Of(kept, before).empty(); }, 5000))
            << way << ": said " << qPrintable(heard.Texts(before).join(" | "));
        Faults.Release();
        ASSERT_TRUE(QTest::qWaitFor([] { return !ThreadRuns("novenar-read"); }, 10000)) << way;
        QTest::qWait(300);
        EXPECT_EQ(heard.Texts(before), QStringList{kept}) << way;
        ExpectTheGameUntouched();
    }
}

}  // namespace
}  // namespace novenar::testing
