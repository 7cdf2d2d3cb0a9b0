#pragma once

// Turns the signals that end a terminal program (Ctrl-C, a closed terminal, a plain `kill`)
// into the program's orderly quit: the handler only writes a byte to a pipe, which is
// async-signal-safe; the message loop watches the pipe's other end and runs the given quit
// on the message thread, so the settings are written as when the window's close button is
// pressed. Should the message thread not get round to it (it is stuck), the third signal
// ends the program the default way.
//
// One instance at a time; the destructor puts the previous handlers back.

#include <functional>

namespace tessel
{
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> quitOnMessageThread);
    ~QuitSignals();

    // Whether the handlers are in place (the pipe could be opened).
    bool isActive() const noexcept { return active; }

    // The last quit signal that arrived (0: none), for the line that says why the program ends.
    static int lastSignal() noexcept;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void drain();

    std::function<void()> quit;
    bool active = false;
};
}
