// The one way work runs off the window's thread: a detached call, stopped and forgotten on demand.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace novenar::jobs {

class TLine;

// The window's hold on a call running on a thread of its own. While it is held and the call has
// not given its last answer, the call is awaited. Dropped (by Drop(), by another call put in
// its place, or by its destruction), the call is asked to stop and nothing it sends is run any
// more, whatever its thread does then: the window never waits for that thread, and a late
// answer never lands on an object that is gone or on a question nobody asks any more.
class TCall {
public:
    TCall() = default;
    TCall(TCall&& other) noexcept = default;
    TCall& operator=(TCall&& other) noexcept;  // drops the call held before
    ~TCall();
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;

    void Drop();
    // True until the call's last answer has run, or it was dropped.
    bool Waiting() const;

    struct TState;

private:
    friend TCall Start(QObject* receiver, const char* thread, std::function<void(TLine&)> work);
    explicit TCall(std::shared_ptr<TState> state) : State(std::move(state)) {}

    std::shared_ptr<TState> State;
};

// What a call's work is handed: its stop request, and the way back to the window.
class TLine {
public:
    explicit TLine(std::shared_ptr<TCall::TState> state) : State(std::move(state)) {}

    std::stop_token Stop() const;
    // Runs `answer` on the receiver's thread by a queued call, in the order sent, unless the
    // call is dropped before it runs. `answer` may be destroyed on the call's own thread.
    void Send(std::function<void()> answer);
    // Sends the call's last answer: the call is no longer awaited as it runs.
    void Answer(std::function<void()> answer);

private:
    void Post(std::function<void()> answer, bool last);

    std::shared_ptr<TCall::TState> State;
};

// Runs `work` on a detached thread named `thread` (15 bytes at most). What it sends runs on the
// thread of `receiver`, which must hold the returned call (or outlive it). Once `work` returns
// the call is over: it is no longer awaited once what it sent has run. `work` must not throw.
[[nodiscard]] TCall Start(QObject* receiver, const char* thread, std::function<void(TLine&)> work);

// The same for work that gives one result: `answer(result)` runs on the receiver's thread.
// `work` is called with the call's stop request.
template <typename Work, typename Answer>
[[nodiscard]] TCall Start(QObject* receiver, const char* thread, Work work, Answer answer)
{
    return Start(receiver, thread,
                 [work = std::move(work), answer = std::move(answer)](TLine& line) mutable {
                     auto result = work(line.Stop());
                     line.Answer([answer = std::move(answer), result = std::move(result)]() mutable {
                         answer(std::move(result));
                     });
                 });
}

}  // namespace novenar::jobs
