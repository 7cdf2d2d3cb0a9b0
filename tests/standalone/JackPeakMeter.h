/*
 * Construction does all the setup in one pass: load the library, resolve its functions, open a
 * client, register the ports, then activate. Each failing step leaves its reason in `problem` and
 * returns early, so an object always exists and `isRunning()` tells whether it works. From
 * activation on, JACK calls `process` on its own thread, and that thread shares only the two
 * atomics with the caller's getters and reset. The destructor undoes whatever part of the setup
 * was reached.
 */
#pragma once

// A small JACK client for tests: it opens on the server the environment names, registers
// two audio inputs, and keeps the loudest sample it has heard since the last reset. The
// JACK library is loaded at run time, so the test binary does not link it; `error()` says
// what was missing when the client could not start.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>

namespace tessel::test
{
class JackPeakMeter
{
public:
    JackPeakMeter()
    {
        library = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            problem = "libjack.so.0 could not be loaded (the jackd2 package brings it)";
            return;
        }

        // The chain stops at the first symbol that is missing, so `problem` names that one. No
        // client is open yet, so the destructor has only the library to close.
        if (! (load (clientOpen, "jack_client_open") && load (clientClose, "jack_client_close")
               && load (portRegister, "jack_port_register") && load (portBuffer, "jack_port_get_buffer")
               && load (portName, "jack_port_name") && load (setProcess, "jack_set_process_callback")
               && load (activate, "jack_activate") && load (deactivate, "jack_deactivate")
               && load (connectPorts, "jack_connect")))
            return;

        int status = 0;
        client = clientOpen ("zen-test-meter", noStartServer, &status);
        if (client == nullptr)
        {
            problem = "no JACK server to connect to (status " + juce::String (status) + ")";
            return;
        }

        for (int i = 0; i < 2; ++i)
        {
            ports[i] = portRegister (client, ("in_" + juce::String (i + 1)).toRawUTF8(), "32 bit float mono audio",
                                     portIsInput, 0);
            if (ports[i] == nullptr)
            {
                problem = "the meter's input ports could not be registered";
                return;
            }
        }

        // The ports must exist by now: once activated, `process` may run at any moment and reads
        // both of them unchecked.
        if (setProcess (client, &JackPeakMeter::process, this) != 0 || activate (client) != 0)
        {
            problem = "the meter could not be activated";
            return;
        }
        active = true;
    }

    ~JackPeakMeter()
    {
        if (client != nullptr)
        {
            // The callback has to stop before the client closes, and the client has to close
            // before `dlclose` unmaps the code it runs in.
            if (active)
                deactivate (client);
            clientClose (client);
        }
        if (library != nullptr)
            dlclose (library);
    }

    bool isRunning() const noexcept { return active; }
    const juce::String& error() const noexcept { return problem; }

    // Wires another client's output port to the meter's input 1 or 2.
    bool listenTo (const juce::String& sourcePort, int input)
    {
        // `portName` yields the full "client:port" name that connecting needs. JACK also returns
        // non-zero for a connection that already exists, so wiring the same pair twice gives
        // false.
        return active && connectPorts (client, sourcePort.toRawUTF8(), portName (ports[input - 1])) == 0;
    }

    void resetPeak() noexcept { peak = 0.0f; }
    float getPeak() const noexcept { return peak.load(); }
    long getCycles() const noexcept { return cycles.load(); }

private:
    using Client = void;
    using Port = void;
    static constexpr int noStartServer = 0x01, portIsInput = 0x1;

    // `Function` is deduced from the member passed in, so the member's declared signature is what
    // gets called; `dlsym` checks only the name.
    template <typename Function>
    bool load (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        if (function == nullptr)
            problem = juce::String ("libjack has no ") + name;
        return function != nullptr;
    }

    // Starts from the stored peak, so it carries over from cycle to cycle: with 0.2 stored,
    // samples of -0.5 and 0.3 leave 0.5. Both inputs feed the one value.
    static int process (uint32_t frames, void* arg)
    {
        auto& self = *static_cast<JackPeakMeter*> (arg);
        auto loudest = self.peak.load (std::memory_order_relaxed);
        for (auto* port : self.ports)
        {
            const auto* samples = static_cast<const float*> (self.portBuffer (port, frames));
            for (uint32_t i = 0; samples != nullptr && i < frames; ++i)
                loudest = std::max (loudest, std::abs (samples[i]));
        }
        self.peak.store (loudest, std::memory_order_relaxed);
        self.cycles.fetch_add (1, std::memory_order_relaxed);
        return 0;
    }

    void* library = nullptr;
    Client* (*clientOpen) (const char*, int, int*, ...) = nullptr;
    int (*clientClose) (Client*) = nullptr;
    Port* (*portRegister) (Client*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void* (*portBuffer) (Port*, uint32_t) = nullptr;
    const char* (*portName) (const Port*) = nullptr;
    int (*setProcess) (Client*, int (*) (uint32_t, void*), void*) = nullptr;
    int (*activate) (Client*) = nullptr;
    int (*deactivate) (Client*) = nullptr;
    int (*connectPorts) (Client*, const char*, const char*) = nullptr;

    Client* client = nullptr;
    Port* ports[2] = { nullptr, nullptr };
    bool active = false;
    juce::String problem;
    std::atomic<float> peak { 0.0f };
    // Counts callbacks even when they carry silence, which tells a silent graph from one that does
    // not run; `resetPeak()` leaves it alone.
    std::atomic<long> cycles { 0 };
};
}
