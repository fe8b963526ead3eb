// How long the window's thread goes without running its event loop: a timer beating on that
// thread, and a watcher beside it that sees a gap as it grows, before the thread is back.
#pragma once

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace novenar::bench {

class Pulse {
public:
    // Made on the thread to watch, which beats every `everyMs`.
    explicit Pulse(int everyMs)
    {
        Beat.store(Now());
        QObject::connect(&Timer, &QTimer::timeout, [this] { Beat.store(Now()); });
        Timer.start(everyMs);
        Watcher = std::jthread([this, everyMs](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
                Longest.store(std::max(Longest.load(), Now() - Beat.load()));
            }
        });
    }

    long long LongestMs() const { return Longest.load(); }

private:
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    QTimer Timer;
    std::atomic<long long> Beat{0};
    std::atomic<long long> Longest{0};
    std::jthread Watcher;
};

}  // namespace novenar::bench
