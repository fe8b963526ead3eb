// File > Open at every fault point, through the real window: each call the read makes into the
// file's folder failed in turn, blocked, or met by a FIFO swapped in. Run with the
// fault-injection library preloaded (Linux).
#include "FaultsFixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The fault library is loaded before the sanitizer's runtime, which by default insists on
// coming first.
extern "C" const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}
#endif

namespace novenar::testing {
namespace {

class OpenFaultsTest : public FaultsFixture {
protected:
    void SetUp() override
    {
        FaultsFixture::SetUp();
        WriteFile(Puzzle(), SavedPuzzle);
    }

    void Arm(long at, const QString& action) { FaultsFixture::Arm("novenar-read", at, action); }

    bool Loaded() const { return Shown()[0] == "53..7...." && Shown()[8] == "....8..79"; }

    // Runs File > Open on the puzzle and waits for its progress dialog, then hands it over.
    void OpenUntilTheDialog(std::function<void(QProgressDialog*)> action)
    {
        Answers.AnswerFileDialog(Puzzle());
        Answers.AnswerProgress(std::move(action));
        Command(Form->Open1);
    }
};

struct FailedRead {
    const char* Name;
    const char* Action;
    const char* Says;  // the end of the error report
};

void PrintTo(const FailedRead& read, std::ostream* os)
{
    *os << read.Name;
}

class EveryCallTest : public OpenFaultsTest, public ::testing::WithParamInterface<FailedRead> {};

// Every call failed in turn: the error is reported and the game stays exactly as it was;
// once no call is left to fail, the puzzle opens.
TEST_P(EveryCallTest, FailedInTurnKeepsTheGame)
{
    Arm(0, "count");
    Open(Puzzle());
    ASSERT_TRUE(Loaded());
    const long calls = Faults.Calls();
    Command(Form->New1);
    StartAGame();

    Heartbeat beat(Form->MainMenu);
    for (long at = 1; at <= calls; ++at) {
        Arm(at, QString::fromLatin1(GetParam().Action));
        const SeenMessage message = RunToAMessage(Form->Open1, Puzzle());
        ASSERT_TRUE(Faults.Fired()) << "call " << at;
        ExpectAnErrorReport(message);
        EXPECT_TRUE(message.Text.startsWith("Не удалось открыть «" + Puzzle() + "»: ") ||
                    message.Text.startsWith("Не удалось прочитать «" + Puzzle() + "»: "))
            << "call " << at << ": " << qPrintable(message.Text);
        EXPECT_TRUE(message.Text.endsWith(QString::fromUtf8(GetParam().Says))) << qPrintable(message.Text);
        ExpectTheGameUntouched();
        Answers.Messages.clear();
    }
    Arm(calls + 1, QString::fromLatin1(GetParam().Action));
    Open(Puzzle());
    EXPECT_FALSE(Faults.Fired());
    EXPECT_TRUE(Loaded());
    std::printf("%s: %ld fault points swept; the window's thread held at most %lld ms during a read\n",
                GetParam().Name, calls, static_cast<long long>(beat.LongestMs()));
    EXPECT_GE(calls, 4) << "an open, a look at what was opened, a read and a close at least";
}

const FailedRead FailedReads[] = {
    {"InputOutput", "fail:EIO", "ошибка ввода-вывода."},
    {"NoAccess", "fail:EACCES", "нет доступа."},
    {"NotFound", "fail:ENOENT", "файл не найден."},
};

INSTANTIATE_TEST_SUITE_P(Faults, EveryCallTest, ::testing::ValuesIn(FailedReads),
                         [](const auto& info) { return std::string(info.param.Name); });

struct BlockedRead {
    int At;
    const char* Progress;  // the dialog's second line while the call is stuck
};

void PrintTo(const BlockedRead& read, std::ostream* os)
{
    *os << read.At;
}

class BlockedCallTest : public OpenFaultsTest, public ::testing::WithParamInterface<BlockedRead> {};

// A call that never returns, as on a stalled network share: the dialog says what the read
// waits for, Cancel frees the window at once, the game is untouched, and the window takes a
// click within a second.
TEST_P(BlockedCallTest, CancelFreesTheWindowAtOnce)
{
    StartAGame();
    const std::size_t menus = Answers.Menus.size();
    Arm(GetParam().At, "block");
    Heartbeat beat(Form->MainMenu);
    QElapsedTimer sinceCancel;
    QString label;
    OpenUntilTheDialog([&](QProgressDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
        const QString expected = QStringLiteral("Чтение файла «p.txt»\n") + QString::fromUtf8(GetParam().Progress);
        (void)QTest::qWaitFor([&] { return dialog->labelText() == expected; }, 2000);  // checked below
        label = dialog->labelText();
        sinceCancel.start();
        ClickCancel(dialog);
    });
    ASSERT_TRUE(sinceCancel.isValid()) << "no progress dialog to cancel: the read held the window";
    Answers.ChooseInMenu(-1);
    Click(6, 6);

    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(Answers.Menus.size(), menus + 1) << "the window took no click";
    EXPECT_EQ(label, QStringLiteral("Чтение файла «p.txt»\n") + QString::fromUtf8(GetParam().Progress));
    EXPECT_TRUE(Faults.Blocked()) << "the call was meant to be still stuck";
    EXPECT_TRUE(Answers.Messages.empty());
    ExpectTheGameUntouched();
    const qint64 longest = beat.LongestMs();
    EXPECT_LT(longest, 1000) << "the window's thread was held during the read";
    std::printf("blocked in %s: the window's thread held at most %lld ms during the read\n", Faults.FiredIn(),
                static_cast<long long>(longest));
}

// At the open and the look at what was opened the size is not known yet; then the first read.
const BlockedRead BlockedReads[] = {
    {1, "Ожидание ответа от диска…"},
    {2, "Ожидание ответа от диска…"},
    {3, "Прочитано 0 Б из 99 Б"},
};

INSTANTIATE_TEST_SUITE_P(Faults, BlockedCallTest, ::testing::ValuesIn(BlockedReads));

// A long read's progress goes with it, whether the read ends or is cancelled, and never comes back.
TEST_F(OpenFaultsTest, ProgressGoesWithItsRead)
{
    for (const bool cancel : {false, true}) {
        Command(Form->New1);
        Arm(3, "block");
        ProgressWatch watch;
        OpenUntilTheDialog([&](QProgressDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
            if (cancel)
                ClickCancel(dialog);
            Faults.Release();
        });
        ASSERT_TRUE(QTest::qWaitFor([] { return !ThreadRuns("novenar-read"); }, 10000));
        QTest::qWait(800);
        EXPECT_EQ(watch.Shown, 1) << cancel;
        EXPECT_FALSE(ProgressWatch::AnyUp()) << cancel;
        EXPECT_EQ(Loaded(), !cancel);
    }
}

// The read ends in the very moment the user cancels it: the Cancel wins, whichever of the two
// the window hears first.
TEST_F(OpenFaultsTest, ACancelAsTheReadEndsLoadsNothing)
{
    Arm(0, "count");
    Open(Puzzle());
    const long last = Faults.Calls();  // the close
    for (const bool cancelFirst : {true, false}) {
        Command(Form->New1);
        StartAGame();
        Arm(last, "block");
        OpenUntilTheDialog([&](QProgressDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Faults.Blocked(); }, 5000));
            if (cancelFirst)
                ClickCancel(dialog);
            Faults.Release();
            if (!cancelFirst) {
                // The window hears nothing of the end yet: its loop is not run meanwhile.
                while (Faults.Blocked())
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                ClickCancel(dialog);
            }
        });
        QTest::qWait(200);
        EXPECT_TRUE(Answers.Messages.empty()) << cancelFirst;
        ExpectTheGameUntouched();
    }
}

// A FIFO put in the file's place at any call: refused if it is there when the file is opened,
// never read, and nothing waits on it.
TEST_F(OpenFaultsTest, AFifoSwappedInIsNeverRead)
{
    int points = 0;
    Heartbeat beat(Form->MainMenu);
    for (long at = 1;; ++at) {
        QFile::remove(Puzzle());
        WriteFile(Puzzle(), SavedPuzzle);
        Command(Form->New1);
        Arm(at, "fifo:" + Puzzle());
        Answers.AnswerFileDialog(Puzzle());
        Answers.CloseMessage();
        Command(Form->Open1);
        if (!Faults.Fired()) {
            EXPECT_TRUE(Loaded());
            Answers.Forget();  // the answer to a message that never came
            break;
        }
        ++points;
        if (at == 1) {
            ASSERT_EQ(Answers.Messages.size(), 1u);
            EXPECT_EQ(Answers.Messages[0].Text, "Открыть можно только обычный файл: «p.txt» — не обычный файл.");
            EXPECT_EQ(Shown()[0], ".........");
        } else {
            // Opened before the swap: the file that was there is read to its end.
            EXPECT_TRUE(Answers.Messages.empty()) << "call " << at;
            EXPECT_TRUE(Loaded()) << "call " << at;
            Answers.Forget();  // the answer to a message that never came
        }
        Answers.Messages.clear();
    }
    std::printf("FIFO swapped in: %d fault points swept; the window's thread held at most %lld ms during a read\n",
                points, static_cast<long long>(beat.LongestMs()));
    EXPECT_GE(points, 4);
}

}  // namespace
}  // namespace novenar::testing
