// Calls on detached threads, answering the window by queued calls while it still wants them.
#include "ui/jobs/Call.h"

#include "files/disk/Files.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

namespace novenar::jobs {

// Shared by the call's thread and the window's. The window alone clears Receiver, under the
// lock, so the thread posts to it only while it is wanted, and so alive.
struct TCall::TState {
    std::mutex Lock;
    QObject* Receiver = nullptr;  // null once dropped, or once the last answer has run
    std::stop_source Stop;
};

namespace {

void Forget(TCall::TState& state)
{
    const std::lock_guard lock(state.Lock);
    state.Receiver = nullptr;
}

}  // namespace

TCall& TCall::operator=(TCall&& other) noexcept
{
    if (this != &other) {
        Drop();
        State = std::move(other.State);
    }
    return *this;
}

TCall::~TCall()
{
    Drop();
}

void TCall::Drop()
{
    if (!State)
        return;
    Forget(*State);
    State->Stop.request_stop();
    State.reset();
}

bool TCall::Waiting() const
{
    // Only the window's thread writes it, and this is the window's thread.
    return State && State->Receiver;
}

std::stop_token TLine::Stop() const
{
    return State->Stop.get_token();
}

void TLine::Send(std::function<void()> answer)
{
    Post(std::move(answer), false);
}

void TLine::Answer(std::function<void()> answer)
{
    Post(std::move(answer), true);
}

void TLine::Post(std::function<void()> answer, bool last)
{
    const std::lock_guard lock(State->Lock);
    if (!State->Receiver)
        return;
    QMetaObject::invokeMethod(
        State->Receiver,
        [state = State, answer = std::move(answer), last] {
            // Dropped since it was sent: the window no longer wants it.
            if (!state->Receiver)
                return;
            if (last)
                Forget(*state);
            if (answer)
                answer();
        },
        Qt::QueuedConnection);
}

TCall Start(QObject* receiver, const char* thread, std::function<void(TLine&)> work)
{
    auto state = std::make_shared<TCall::TState>();
    state->Receiver = receiver;
    // Detached: a disk that never answers keeps only this thread, and the program ends without it.
    std::thread([state, thread, work = std::move(work)] {
        files::NameThisThread(thread);
        TLine line(state);
        work(line);
        line.Answer({});  // the end, if the work gave no last answer of its own
    }).detach();
    return TCall(std::move(state));
}

}  // namespace novenar::jobs
