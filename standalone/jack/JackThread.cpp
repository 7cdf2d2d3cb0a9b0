/*
 * Runs posted jobs one at a time on a single detached thread, started by the first post. One mutex
 * guards the queue and its flags, and one condition variable serves both ways: a post wakes the
 * worker, a finished job wakes waitUntilIdle. The job's start time is atomic instead, so busyForMs
 * never waits for the lock.
 */
#include "standalone/jack/JackThread.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tessel::jack::thread
{
namespace
{
    std::int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    struct Worker
    {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;   // under the lock
        bool running = false;                      // under the lock: a job is being run
        bool started = false;                      // under the lock
        std::atomic<std::int64_t> jobStartedMs { 0 };   // 0 while idle

        void post (std::function<void()> job)
        {
            const std::lock_guard guard (lock);
            jobs.push_back (std::move (job));
            if (! started)
            {
                started = true;
                // The new thread blocks on the lock in run until this post lets go of it, and then
                // finds the job already queued.
                std::thread ([this] { run(); }).detach();
            }
            changed.notify_all();
        }

        void run()
        {
            juce::Thread::setCurrentThreadName ("JACK calls");
            std::unique_lock guard (lock);
            for (;;)
            {
                changed.wait (guard, [this] { return ! jobs.empty(); });
                auto job = std::move (jobs.front());
                jobs.pop_front();
                running = true;
                jobStartedMs = nowMs();
                guard.unlock();

                // An exception leaving a job would end the program, as nothing on this thread
                // catches it.
                job();
                job = nullptr;   // what the job held goes here, not under the lock

                guard.lock();
                jobStartedMs = 0;
                running = false;
                changed.notify_all();
            }
        }
    };

    // Never destroyed: its thread may be inside a call that never returns when the
    // program ends.
    Worker& worker()
    {
        static auto* instance = new Worker();
        return *instance;
    }
}

void post (std::function<void()> job) { worker().post (std::move (job)); }

int busyForMs()
{
    const auto started = worker().jobStartedMs.load();
    // At least 1, so a job begun within this same millisecond does not read as idle: 5000 - 5000
    // gives 1, not 0.
    return started == 0 ? 0 : (int) std::max<std::int64_t> (1, nowMs() - started);
}

bool waitUntilIdle (int timeoutMs)
{
    auto& w = worker();
    std::unique_lock guard (w.lock);
    // Both are tested because a running job has already left the queue; jobs posted during the
    // wait count too.
    return w.changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                               [&w] { return ! w.running && w.jobs.empty(); });
}
}
