#pragma once

// The X server held for one test's connection (a server grab), so that a program on the
// display waits for the reply to its next request: what it is sent meanwhile reaches its
// connection ahead of that reply, and the program reads it while it waits, outside its
// event loop. A program on a loaded machine meets this whenever the server is slow to
// answer; the hold makes it happen every time.
//
// The program's message thread (its main thread) is followed through what it is blocked
// in: the framework's event loop polls several descriptors with a timeout, the X library's
// wait for a reply polls the one X connection with none. A program idle in its event loop
// has handled everything it was sent; held then, its next request comes from a timer or a
// message, outside its handling of X events.

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/syscall.h>

namespace tessel::test
{
class XServerHold
{
public:
    explicit XServerHold (Display* d) : display (d)
    {
        XGrabServer (display);
        XSync (display, False);
    }

    ~XServerHold() { release(); }

    XServerHold (const XServerHold&) = delete;
    XServerHold& operator= (const XServerHold&) = delete;

    // Lets the server answer everyone again.
    void release()
    {
        if (held)
        {
            XUngrabServer (display);
            XSync (display, False);
            held = false;
        }
    }

    // Waits until the process's main thread sits idle in its event loop; false when it did
    // not within the patience.
    static bool waitUntilIdle (long pid, int patienceMs)
    {
        return waitFor (pid, patienceMs, [] (const Poll& poll) { return poll.descriptors > 1 && ! poll.unlimited; });
    }

    // Waits until the process's main thread waits for an X reply; false when it did not
    // within the patience (it sent no request that needs one).
    static bool waitUntilWaitingForReply (long pid, int patienceMs)
    {
        return waitFor (pid, patienceMs, [] (const Poll& poll) { return poll.descriptors == 1 && poll.unlimited; });
    }

private:
    struct Poll
    {
        unsigned long descriptors = 0;
        bool unlimited = false;
    };

    template <typename Condition>
    static bool waitFor (long pid, int patienceMs, Condition condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patienceMs;
        for (;;)
        {
            if (const auto poll = blockedPoll (pid); poll.descriptors > 0 && condition (poll))
                return true;
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;
            juce::Thread::sleep (1);
        }
    }

    // The poll the main thread is blocked in, from /proc/<pid>/syscall (the call's number,
    // then its arguments in hexadecimal; "running" when it runs); no descriptors when it
    // is not blocked in one.
    static Poll blockedPoll (long pid)
    {
        std::ifstream file ("/proc/" + std::to_string (pid) + "/syscall");
        std::string line;
        if (! std::getline (file, line))
            return {};
        std::istringstream fields (line);
        long number = -1;
        std::string fds, count, timeout;
        if (! (fields >> number >> fds >> count >> timeout))
            return {};
        const auto limit = std::stoul (timeout, nullptr, 16);
        if (number == SYS_poll)
            return { std::stoul (count, nullptr, 16), (int) limit == -1 };
        if (number == SYS_ppoll)   // a null timeout: no limit
            return { std::stoul (count, nullptr, 16), limit == 0 };
        return {};
    }

    Display* display;
    bool held = true;
};
}
