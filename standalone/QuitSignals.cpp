#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tessel
{
namespace
{
constexpr std::array<int, 3> quitSignals { SIGINT, SIGTERM, SIGHUP };
constexpr int signalsBeforeGivingUp = 3;

int pipeEnds[2] = { -1, -1 };
std::atomic<int> signalsSeen { 0 };
std::atomic<int> lastQuitSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free);
struct sigaction previousActions[quitSignals.size()];

extern "C" void onQuitSignal (int sig)
{
    lastQuitSignal.store (sig);
    if (signalsSeen.fetch_add (1) + 1 >= signalsBeforeGivingUp)
    {
        // The message thread never answered: end the way the signal ends a program by default.
        signal (sig, SIG_DFL);
        raise (sig);
        return;
    }

    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write (pipeEnds[1], &byte, 1);
    errno = savedErrno;
}
}

QuitSignals::QuitSignals (std::function<void()> quitOnMessageThread) : quit (std::move (quitOnMessageThread))
{
    if (pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    signalsSeen = 0;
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

    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

int QuitSignals::lastSignal() noexcept { return lastQuitSignal.load(); }

void QuitSignals::drain()
{
    char bytes[16];
    bool any = false;
    while (read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        any = true;

    if (any && quit)
        quit();
}
}
