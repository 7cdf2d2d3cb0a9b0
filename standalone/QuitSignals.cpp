/*
 * Turns quit signals into a call on the message thread, with a guard thread for the times when
 * that thread cannot answer. The handler records the signal, writes a byte to a pipe that the
 * event loop watches, and posts a semaphore that wakes the guard. The phase set by the start and
 * shutdown methods decides whether the guard ends the process itself.
 */
#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

namespace tessel
{
namespace
{
constexpr std::array<int, 3> quitSignals { SIGINT, SIGTERM, SIGHUP };
constexpr int signalsBeforeGivingUp = 3;

// At file scope because a signal handler receives only the signal number.
int pipeEnds[2] = { -1, -1 };
std::atomic<int> signalsSeen { 0 };
std::atomic<int> lastQuitSignal { 0 };
// A handler may interrupt any thread, so an atomic that used a lock could deadlock here.
static_assert (std::atomic<int>::is_always_lock_free);
struct sigaction previousActions[quitSignals.size()];
sem_t guardWake;

extern "C" void onQuitSignal (int sig)
{
    lastQuitSignal.store (sig);
    // The third signal finds a count of 2 and gets here. The raised signal is blocked while its
    // handler runs, so it takes effect on return.
    if (signalsSeen.fetch_add (1) + 1 >= signalsBeforeGivingUp)
    {
        // The message thread never answered: end the way the signal ends a program by default.
        signal (sig, SIG_DFL);
        raise (sig);
        return;
    }

    // The interrupted code may be about to read errno, which the calls below can change.
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write (pipeEnds[1], &byte, 1);
    sem_post (&guardWake);
    errno = savedErrno;
}

// Ends the process from the guard thread: one line for the terminal, then _exit, which
// runs no destructor that could wait on the thread still busy.
[[noreturn]] void endNow (const char* line)
{
    [[maybe_unused]] const auto written = write (STDERR_FILENO, line, std::strlen (line));
    _exit (0);
}

timespec monotonicIn (int ms)
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += (long) (ms % 1000) * 1000000L;
    // One carry is enough, as both parts are below a second: 5.9 s plus 300 ms gives 6.2 s.
    if (t.tv_nsec >= 1000000000L)
    {
        ++t.tv_sec;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}
}

QuitSignals::QuitSignals (std::function<void()> quitOnMessageThread) : quit (std::move (quitOnMessageThread))
{
    if (pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    // The counters, semaphore, guard and pipe callback must be ready before the handlers go in,
    // since a signal can arrive at once.
    signalsSeen = 0;
    lastQuitSignal = 0;
    sem_init (&guardWake, 0, 0);
    guardThread = std::thread ([this] { guard(); });
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { drain(); });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &action, &previousActions[i]);
    active = true;
}

QuitSignals::~QuitSignals()
{
    if (! active)
        return;

    // Handlers are restored first, so that a later signal does not write to a closed pipe or post
    // a destroyed semaphore.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;

    stopping = true;
    sem_post (&guardWake);
    guardThread.join();
    sem_destroy (&guardWake);
}

void QuitSignals::startBegins()
{
    phase = Phase::starting;
    if (active)
        sem_post (&guardWake);   // a signal that came before is answered now
}

void QuitSignals::startFinished() { phase = Phase::running; }

void QuitSignals::settingsWritten()
{
    phase = Phase::ending;
    if (active)
        sem_post (&guardWake);
}

// While the program is running, a wake does nothing here and drain() handles the signal.
void QuitSignals::guard()
{
    for (;;)
    {
        while (sem_wait (&guardWake) != 0 && errno == EINTR) {}
        if (stopping)
            return;

        if (phase == Phase::starting && signalsSeen > 0)
        {
            const auto sig = lastQuitSignal.load();
            char line[200];
            std::snprintf (line, sizeof (line),
                           "Zentrova3: quitting: signal %s (%d) during the start, before anything could change: "
                           "nothing to save\n",
                           sigdescr_np (sig) != nullptr ? sigdescr_np (sig) : "?", sig);
            endNow (line);
        }

        if (phase == Phase::ending)
        {
            // Wakes from further signals do not move the deadline.
            const auto deadline = monotonicIn (teardownPatienceMs);
            // The deadline is an absolute time, so each further wait runs only for what is left of
            // it.
            while (! stopping)
                if (sem_clockwait (&guardWake, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT && ! stopping)
                    endNow ("Zentrova3: the settings are written; the program ends without waiting longer "
                            "for the rest of its shutdown\n");
            return;
        }
    }
}

int QuitSignals::lastSignal() noexcept { return lastQuitSignal.load(); }

void QuitSignals::drain()
{
    char bytes[16];
    bool any = false;
    // Reads until the non-blocking pipe is empty, so several waiting signals cause one quit call.
    while (read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && quit)
        quit();
}
}
