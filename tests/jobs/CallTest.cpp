// Calls off the window's thread: answers in order on the receiver's thread, and none once the
// call is dropped, replaced or gone with its receiver, however late the thread answers.
#include "ui/jobs/Call.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace novenar::testing {
namespace {

// Holds a call's thread until the test opens it.
class Gate {
public:
    void Open()
    {
        const std::lock_guard lock(Lock);
        Opened = true;
        Changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [this] { return Opened; });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Opened = false;
};

// What a call's thread did, seen from the test.
struct Seen {
    std::atomic<bool> Sent{false};     // it has sent its answer
    std::atomic<bool> Stopped{false};  // it found its stop requested when it went on
};

bool Finished(const Seen& seen)
{
    return QTest::qWaitFor([&] { return seen.Sent.load(); }, 5000);
}

// A call held at the gate, then sending `answer` as its last.
jobs::TCall HeldCall(QObject* receiver, Gate& gate, Seen& seen, std::function<void()> answer)
{
    return jobs::Start(receiver, "novenar-test", [&gate, &seen, answer](jobs::TLine& line) {
        gate.Wait();
        seen.Stopped = line.Stop().stop_requested();
        line.Answer(answer);
        seen.Sent = true;
    });
}

TEST(CallTest, AnswersComeOnTheReceiversThreadInTheOrderSent)
{
    QObject receiver;
    std::vector<int> order;
    std::vector<bool> onTheReceiversThread;
    bool waitingInTheLast = true;
    jobs::TCall call;
    auto record = [&](int step) {
        order.push_back(step);
        onTheReceiversThread.push_back(QThread::currentThread() == receiver.thread());
    };
    call = jobs::Start(&receiver, "novenar-test", [&](jobs::TLine& line) {
        for (int step = 1; step <= 3; ++step)
            line.Send([&record, step] { record(step); });
        line.Answer([&] {
            record(4);
            waitingInTheLast = call.Waiting();
        });
    });
    EXPECT_TRUE(call.Waiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.Waiting(); }, 5000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(onTheReceiversThread, std::vector<bool>(4, true));
    EXPECT_FALSE(waitingInTheLast) << "the last answer is the call's end";
}

TEST(CallTest, OneResultIsHandedToTheAnswer)
{
    QObject receiver;
    QString got;
    const jobs::TCall call = jobs::Start(
        &receiver, "novenar-test", [](std::stop_token) { return QStringLiteral("looked"); },
        [&got](QString result) { got = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.Waiting(); }, 5000));
    EXPECT_EQ(got, "looked");
}

// A work that returns without a last answer of its own still ends its call.
TEST(CallTest, WorkThatReturnsEndsTheCall)
{
    QObject receiver;
    int sent = 0;
    const jobs::TCall call =
        jobs::Start(&receiver, "novenar-test", [&sent](jobs::TLine& line) { line.Send([&sent] { ++sent; }); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.Waiting(); }, 5000));
    EXPECT_EQ(sent, 1);
}

TEST(CallTest, ADroppedCallIsAskedToStopAndAnswersNothing)
{
    QObject receiver;
    Gate gate;
    Seen seen;
    bool answered = false;
    jobs::TCall call = HeldCall(&receiver, gate, seen, [&answered] { answered = true; });
    call.Drop();
    EXPECT_FALSE(call.Waiting());
    gate.Open();
    ASSERT_TRUE(Finished(seen));
    QTest::qWait(50);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(seen.Stopped);
}

// The thread sent its answer while the call was still wanted; the drop came before it ran.
TEST(CallTest, AnAnswerAlreadySentIsNotRunOnceDropped)
{
    QObject receiver;
    Gate gate;
    Seen seen;
    bool answered = false;
    jobs::TCall call = HeldCall(&receiver, gate, seen, [&answered] { answered = true; });
    gate.Open();
    while (!seen.Sent)  // no event runs meanwhile: the answer waits in the queue
        QThread::yieldCurrentThread();
    call.Drop();
    QTest::qWait(50);
    EXPECT_FALSE(answered);
}

TEST(CallTest, ACallPutInThePlaceOfAnotherDropsIt)
{
    QObject receiver;
    Gate gate;
    Seen seen;
    std::vector<QString> answers;
    jobs::TCall call = HeldCall(&receiver, gate, seen, [&answers] { answers.push_back("first"); });
    call = jobs::Start(
        &receiver, "novenar-test", [](std::stop_token) { return QStringLiteral("second"); },
        [&answers](QString result) { answers.push_back(result); });
    gate.Open();
    ASSERT_TRUE(Finished(seen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.Waiting(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(answers, std::vector<QString>{"second"});
    EXPECT_TRUE(seen.Stopped);
}

// The receiver holds its call, as the window's objects do, and goes before the thread answers.
TEST(CallTest, AReceiverGoneWithItsCallGetsNothing)
{
    struct Receiver : QObject {
        jobs::TCall Call;
    };
    Gate gate;
    Seen seen;
    std::atomic<int> answered{0};
    auto* receiver = new Receiver;
    receiver->Call = HeldCall(receiver, gate, seen, [&answered] { ++answered; });
    delete receiver;
    gate.Open();
    ASSERT_TRUE(Finished(seen));
    QTest::qWait(50);
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(seen.Stopped);
}

// Dropping a call, or destroying its hold, returns at once while its thread is still held.
TEST(CallTest, NothingWaitsForTheThread)
{
    QObject receiver;
    Gate gate;
    Seen dropped, destroyed;
    {
        jobs::TCall call = HeldCall(&receiver, gate, dropped, {});
        call.Drop();
        jobs::TCall other = HeldCall(&receiver, gate, destroyed, {});
    }
    EXPECT_FALSE(dropped.Sent || destroyed.Sent) << "a call ended before its gate opened";
    gate.Open();
    ASSERT_TRUE(Finished(dropped));
    ASSERT_TRUE(Finished(destroyed));
}

#ifdef Q_OS_LINUX
TEST(CallTest, TheThreadCarriesItsName)
{
    QObject receiver;
    Gate gate;
    Seen seen;
    jobs::TCall call = HeldCall(&receiver, gate, seen, {});
    const auto named = [] {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "novenar-test")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(named, 5000));
    gate.Open();
    ASSERT_TRUE(Finished(seen));
}
#endif

}  // namespace
}  // namespace novenar::testing

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
