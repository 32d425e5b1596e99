#include "runtime/loader/DiagChannel.h"

#include "shared/text/Diag.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

namespace runtime::diag {

namespace {

class TChannel;
// The channel once it exists, for the signal handler (which must not make it) and the fork handlers.
std::atomic<TChannel*> g_channel{nullptr};

void PrepareFork();
void ParentAfterFork();
void ChildAfterFork();

class TChannel {
public:
    TChannel() {
        pending_.reserve(kMaxPending * 2);
        g_channel = this;
        // A script may fork (pcntl_fork): what waits is written once, before the fork, and the copy
        // in the child neither waits for a flusher thread that it does not have nor inherits a lock
        // that the flusher held.
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork); });
    }
    ~TChannel() {
        g_channel = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (flusher_.joinable()) {
            flusher_.join();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        WriteLocked();
    }

    void Line(std::string_view message) {
        const bool output = message.compare(0, 3, "[>]") == 0;
        std::lock_guard<std::mutex> lock(mutex_);
        if (broken_) {
            return;
        }
        const bool wasEmpty = pending_.empty();
        for (char c : message) {
            pending_.push_back(c == '\n' || c == '\r' ? ' ' : c);
        }
        pending_.push_back('\n');
        if (!output || forked_ || pending_.size() >= kMaxPending) {
            WriteLocked();
            return;
        }
        if (wasEmpty) {
            if (!flusher_.joinable()) {
                flusher_ = std::thread([this] { Run(); });
            }
            wake_.notify_one();
        }
    }

    void Flush() {
        std::lock_guard<std::mutex> lock(mutex_);
        WriteLocked();
    }

    void FlushFromSignal() {
        // The handler runs on the thread that crashed, which may hold the lock: write without it.
        if (!broken_ && !pending_.empty()) {
            WriteAll(pending_.data(), pending_.size());
        }
    }

    // Fork handlers: the lock is held across the fork, so the child's copy is in a consistent state.
    void BeforeFork() {
        mutex_.lock();
        WriteLocked();
    }
    void AfterForkInParent() { mutex_.unlock(); }
    void AfterForkInChild() {
        // The flusher thread was not copied: forget it, and write every line at once from now on.
        if (flusher_.joinable()) {
            flusher_.detach();
        }
        forked_ = true;
        mutex_.unlock();
    }

private:
    // The flusher: waits for output to wait, then writes it after at most kMaxDelayMs.
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
            if (stop_) {
                break;
            }
            wake_.wait_for(lock, std::chrono::milliseconds(kMaxDelayMs), [this] { return stop_; });
            WriteLocked();
        }
    }

    void WriteLocked() {
        if (!pending_.empty() && !broken_) {
            WriteAll(pending_.data(), pending_.size());
        }
        pending_.clear();
    }

    void WriteAll(const char* p, std::size_t size) {
        if (!WriteAllToStderr(p, size)) {
            broken_ = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread flusher_;
    std::string pending_;
    bool stop_ = false;
    bool broken_ = false;
    // True in a process made by fork from the one that made the channel.
    bool forked_ = false;
};

void PrepareFork() {
    if (TChannel* channel = g_channel.load()) {
        channel->BeforeFork();
    }
}

void ParentAfterFork() {
    if (TChannel* channel = g_channel.load()) {
        channel->AfterForkInParent();
    }
}

void ChildAfterFork() {
    if (TChannel* channel = g_channel.load()) {
        channel->AfterForkInChild();
    }
}

TChannel& Channel() {
    static TChannel channel;
    return channel;
}

} // namespace

void Line(std::string_view message) {
    Channel().Line(message);
}

void Flush() {
    Channel().Flush();
}

void FlushFromSignal() {
    if (TChannel* channel = g_channel.load()) {
        channel->FlushFromSignal();
    }
}

} // namespace runtime::diag
