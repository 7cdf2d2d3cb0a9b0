#pragma once

// What the standalone tests need of JACK: a server of their own on the dummy driver, and a
// small client on it that hears the graph change and meters two inputs.
//
// The client registers two audio inputs and keeps the loudest sample it has heard since
// the last reset. It is told by the server when ports appear, vanish, connect or
// disconnect, so a test waits for the port or the connection it needs rather than
// polling the graph with other clients (a client that joins the graph while another one
// does can stall for good on a loaded machine). The JACK library is loaded at run time, so
// the test binary does not link it; `error()` says what was missing when the client could
// not start.

#include "standalone/jack/JackClients.h"
#include "tests/support/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel::test
{
// Upper bound of every wait on JACK: long enough for a loaded machine, so a wait ends on
// the event it waits for, not on the clock.
inline constexpr int jackPatienceMs = 120000;

class JackTestClient
{
public:
    JackTestClient()
    {
        // Kept loaded once loaded, as the program keeps it: libjack makes thread keys each
        // time it loads and never gives them back, so a test that loaded and unloaded it
        // for every client it tried would run the process out of keys.
        library = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library == nullptr)
        {
            problem = "libjack.so.0 could not be loaded (the jackd2 package brings it)";
            return;
        }

        if (! (load (clientOpen, "jack_client_open") && load (clientClose, "jack_client_close")
               && load (portRegister, "jack_port_register") && load (portBuffer, "jack_port_get_buffer")
               && load (portName, "jack_port_name") && load (setProcess, "jack_set_process_callback")
               && load (setRegistration, "jack_set_port_registration_callback")
               && load (setConnect, "jack_set_port_connect_callback") && load (onShutdown, "jack_on_shutdown")
               && load (activate, "jack_activate") && load (deactivate, "jack_deactivate")
               && load (connectPorts, "jack_connect") && load (portByName, "jack_port_by_name")
               && load (connectedTo, "jack_port_connected_to") && load (sampleRate, "jack_get_sample_rate")))
            return;

        // The program's clients in this process open and close under its lock (libjack frees
        // them all when a client opens after their server has gone); so does this one.
        int status = 0;
        {
            const std::lock_guard openLock (tessel::jack::clients::lock());
            client = clientOpen ("zen-test-meter", noStartServer, &status);
        }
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

        if (setProcess (client, &JackTestClient::process, this) != 0
            || setRegistration (client, &JackTestClient::portRegistered, this) != 0
            || setConnect (client, &JackTestClient::portConnected, this) != 0)
        {
            problem = "the client's callbacks could not be set";
            return;
        }
        onShutdown (client, &JackTestClient::serverGone, this);

        if (activate (client) != 0)
        {
            problem = "the client could not be activated";
            return;
        }
        active = true;
    }

    ~JackTestClient()
    {
        if (client != nullptr && ! serverEnded)
        {
            if (active)
                deactivate (client);
            const std::lock_guard closeLock (tessel::jack::clients::lock());
            clientClose (client);
        }
        if (library != nullptr)
            dlclose (library);
    }

    // A client on the running server. A loaded server can turn a client away now and then:
    // it is asked again until one joins (null when none did within the patience).
    static std::unique_ptr<JackTestClient> join()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        for (;;)
        {
            auto client = std::make_unique<JackTestClient>();
            if (client->isRunning())
                return client;
            if (juce::Time::getMillisecondCounter() >= deadline)
                return nullptr;
            juce::Thread::sleep (50);
        }
    }

    bool isRunning() const noexcept { return active && ! serverEnded; }
    const juce::String& error() const noexcept { return problem; }
    double getSampleRate() const { return isRunning() ? (double) sampleRate (client) : 0.0; }

    // Whether the graph holds the port now.
    bool hasPort (const juce::String& name) const { return isRunning() && portByName (client, name.toRawUTF8()) != nullptr; }

    // Waits until the graph holds the port, or without it, or the port connected to
    // another one; false when that did not come within the patience.
    bool waitForPort (const juce::String& name) { return waitForGraph ([&] { return hasPort (name); }); }
    bool waitForNoPort (const juce::String& name) { return waitForGraph ([&] { return ! hasPort (name); }); }
    bool waitForConnection (const juce::String& from, const juce::String& to)
    {
        return waitForGraph ([&] { return areConnected (from, to); });
    }

    // Wires another client's output port to the meter's input 1 or 2.
    bool listenTo (const juce::String& sourcePort, int input)
    {
        return isRunning() && connectPorts (client, sourcePort.toRawUTF8(), portName (ports[input - 1])) == 0;
    }

    // Makes every cycle of the meter take this long (0: as long as it needs), as a slow
    // client on the graph does: the server's graph finishes a cycle only that much later,
    // and a change of the graph takes over only then.
    void slowEachCycleBy (int ms) noexcept { cycleMs = ms; }

    void resetPeak() noexcept { peak = 0.0f; }
    float getPeak() const noexcept { return peak.load(); }
    long getCycles() const noexcept { return cycles.load(); }

    // Waits until the meter has run `count` more cycles (the time the server's clock takes,
    // however busy the machine).
    bool waitForCycles (long count)
    {
        const auto target = cycles.load() + count;
        return waitForAudio ([&] { return cycles.load() >= target; });
    }

private:
    using Client = void;
    using Port = void;
    static constexpr int noStartServer = 0x01, portIsInput = 0x1;

    template <typename Function>
    bool load (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        if (function == nullptr)
            problem = juce::String ("libjack has no ") + name;
        return function != nullptr;
    }

    bool areConnected (const juce::String& from, const juce::String& to) const
    {
        if (! isRunning())
            return false;
        auto* port = portByName (client, from.toRawUTF8());
        return port != nullptr && connectedTo (port, to.toRawUTF8()) != 0;
    }

    // The graph callbacks run on the client's own thread; the lock only pairs them with
    // the waiting test thread.
    bool waitForGraph (const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock (graphLock);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (jackPatienceMs);
        while (! condition())
        {
            if (! isRunning() || graphChanged.wait_until (lock, deadline) == std::cv_status::timeout)
                return condition();
        }
        return true;
    }

    // The process callback never waits on a lock: the audio counters are looked at as they
    // change, a few times per server cycle.
    bool waitForAudio (const std::function<bool()>& condition) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        while (! condition())
        {
            if (! isRunning() || juce::Time::getMillisecondCounter() > deadline)
                return condition();
            juce::Thread::sleep (2);
        }
        return true;
    }

    void notifyGraph()
    {
        {
            const std::lock_guard<std::mutex> lock (graphLock);
        }
        graphChanged.notify_all();
    }

    // libjack cancels its threads asynchronously: every callback runs with cancellation off
    // (see tessel::jack::cancellationOff).
    static void portRegistered (uint32_t, int, void* arg)
    {
        const auto previous = tessel::jack::cancellationOff();
        static_cast<JackTestClient*> (arg)->notifyGraph();
        pthread_setcancelstate (previous, nullptr);
    }
    static void portConnected (uint32_t, uint32_t, int, void* arg)
    {
        const auto previous = tessel::jack::cancellationOff();
        static_cast<JackTestClient*> (arg)->notifyGraph();
        pthread_setcancelstate (previous, nullptr);
    }
    static void serverGone (void* arg)
    {
        const auto previous = tessel::jack::cancellationOff();
        auto& self = *static_cast<JackTestClient*> (arg);
        self.serverEnded = true;
        self.notifyGraph();
        pthread_setcancelstate (previous, nullptr);
    }

    static int process (uint32_t frames, void* arg)
    {
        const auto previous = tessel::jack::cancellationOff();
        const auto result = measure (frames, arg);
        pthread_setcancelstate (previous, nullptr);
        return result;
    }

    static int measure (uint32_t frames, void* arg)
    {
        auto& self = *static_cast<JackTestClient*> (arg);
        auto loudest = self.peak.load (std::memory_order_relaxed);
        for (auto* port : self.ports)
        {
            const auto* samples = static_cast<const float*> (self.portBuffer (port, frames));
            for (uint32_t i = 0; samples != nullptr && i < frames; ++i)
                loudest = std::max (loudest, std::abs (samples[i]));
        }
        self.peak.store (loudest, std::memory_order_relaxed);
        self.cycles.fetch_add (1, std::memory_order_relaxed);
        if (const auto ms = self.cycleMs.load (std::memory_order_relaxed); ms > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        return 0;
    }

    void* library = nullptr;
    Client* (*clientOpen) (const char*, int, int*, ...) = nullptr;
    int (*clientClose) (Client*) = nullptr;
    Port* (*portRegister) (Client*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void* (*portBuffer) (Port*, uint32_t) = nullptr;
    const char* (*portName) (const Port*) = nullptr;
    int (*setProcess) (Client*, int (*) (uint32_t, void*), void*) = nullptr;
    int (*setRegistration) (Client*, void (*) (uint32_t, int, void*), void*) = nullptr;
    int (*setConnect) (Client*, void (*) (uint32_t, uint32_t, int, void*), void*) = nullptr;
    void (*onShutdown) (Client*, void (*) (void*), void*) = nullptr;
    int (*activate) (Client*) = nullptr;
    int (*deactivate) (Client*) = nullptr;
    int (*connectPorts) (Client*, const char*, const char*) = nullptr;
    Port* (*portByName) (Client*, const char*) = nullptr;
    int (*connectedTo) (const Port*, const char*) = nullptr;
    uint32_t (*sampleRate) (Client*) = nullptr;

    Client* client = nullptr;
    Port* ports[2] = { nullptr, nullptr };
    bool active = false;
    std::atomic<bool> serverEnded { false };
    juce::String problem;
    std::atomic<float> peak { 0.0f };
    std::atomic<long> cycles { 0 };
    std::atomic<int> cycleMs { 0 };
    std::mutex graphLock;
    std::condition_variable graphChanged;
};

// Clients without ports that fill a server up to its limit of clients, as other programs on
// it do, and leave one at a time. They open and close under the program's lock of clients,
// as the meter does.
class JackClientFill
{
public:
    JackClientFill()
    {
        library = dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (library != nullptr)
        {
            clientOpen = reinterpret_cast<decltype (clientOpen)> (dlsym (library, "jack_client_open"));
            clientClose = reinterpret_cast<decltype (clientClose)> (dlsym (library, "jack_client_close"));
        }
    }

    ~JackClientFill()
    {
        while (! clients.empty())
            freeOne();
        if (library != nullptr)
            dlclose (library);
    }

    // Opens clients until the server turns one away and `refusedForRoom` (how many times the
    // server has said it has no room for a client) has grown: a loaded server may turn a
    // client away now and then with room to spare. False when the server was not full
    // within the patience.
    bool fill (const std::function<int()>& refusedForRoom)
    {
        if (clientOpen == nullptr || clientClose == nullptr)
            return false;
        const auto before = refusedForRoom();
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            int status = 0;
            void* client = nullptr;
            {
                const std::lock_guard openLock (tessel::jack::clients::lock());
                client = clientOpen (("zen-test-fill-" + juce::String (++opened)).toRawUTF8(), noStartServer, &status);
            }
            if (client != nullptr)
                clients.push_back (client);
            else if (refusedForRoom() > before)
                return true;
        }
        return false;
    }

    // One client leaves: the server has room for one more.
    void freeOne()
    {
        if (clients.empty())
            return;
        const std::lock_guard closeLock (tessel::jack::clients::lock());
        clientClose (clients.back());
        clients.pop_back();
    }

    // Their server has stopped: the clients are left to libjack, which frees them at the next
    // open in the process. Closing each while the others are still on a running server
    // costs a notice to every other one, which a loaded machine takes minutes to deliver.
    void forget() noexcept { clients.clear(); }

    int size() const noexcept { return (int) clients.size(); }

private:
    static constexpr int noStartServer = 0x01;
    void* library = nullptr;
    void* (*clientOpen) (const char*, int, int*, ...) = nullptr;
    int (*clientClose) (void*) = nullptr;
    std::vector<void*> clients;
    int opened = 0;
};

// A JACK server of the test's own on the dummy driver, under a name no other server uses
// (the environment's JACK_DEFAULT_SERVER names it, for the test's clients and the programs
// it starts). Stopped, and the name dropped, when it goes.
class JackTestServer
{
public:
    explicit JackTestServer (juce::File logFolder) : logs (std::move (logFolder))
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }

    ~JackTestServer()
    {
        stop();
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    // The path of jackd, or empty when it is not installed.
    static juce::String findJackd()
    {
        for (const auto* folder : { "/usr/bin", "/usr/local/bin", "/bin" })
            if (const auto file = juce::File (folder).getChildFile ("jackd"); file.existsAsFile())
                return file.getFullPathName();
        return {};
    }

    // Starts the server and waits until a client can join it and its playback ports are
    // there. False (with the server's log in `error()`) when it did not come up. A client
    // that has not ended its cycle holds back every change of the graph (the server shows
    // none) for up to `clientTimeoutMs`; a client that joins a loaded server is waited for
    // as long, not turned away.
    bool start (int sampleRate, int clientTimeoutMs = 20000)
    {
        stop();
        const auto log = logs.getChildFile ("jackd-" + juce::String (++starts) + ".log");
        server = std::make_unique<ChildProcess> (std::vector<std::string> { findJackd().toStdString(), "-n",
                                                                            name.toStdString(), "--no-realtime",
                                                                            "-t", std::to_string (clientTimeoutMs), "-d",
                                                                            "dummy", "-r", std::to_string (sampleRate),
                                                                            "-p", "256" },
                                                 log, serverOptions());
        // Nothing tells a waiting client when the server starts accepting: ask until it does.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) jackPatienceMs;
        while (juce::Time::getMillisecondCounter() < deadline && server->isRunning())
        {
            JackTestClient probe;
            if (probe.isRunning())
                return probe.waitForPort ("system:playback_1");
            juce::Thread::sleep (50);
        }
        problem = log.loadFileAsString();
        return false;
    }

    // Holds the server still (SIGSTOP), as a server that no longer answers is, and lets it
    // go on again (SIGCONT).
    void freeze() { if (server != nullptr) server->signal (SIGSTOP); }
    void thaw() { if (server != nullptr) server->signal (SIGCONT); }

    // Ends the server at once (SIGKILL), held or not, and waits until it has gone. False
    // when its entry in JACK's registry could not be freed (see stop()).
    bool kill()
    {
        if (server == nullptr)
            return true;
        server->signal (SIGKILL);
        server->waitForExit (jackPatienceMs);
        server = nullptr;
        return freeRegistryEntry();
    }

    // Ends the server as a user's `kill` does, and waits until it has gone.
    //
    // JACK keeps a registry of the running servers with room for a few per user. A server
    // that is killed leaves its entry there, and so does one whose client closes while the
    // server is shutting down (the server tells it of its ports going, finds its socket
    // closed, and ends without clearing its entry); only a server of the same name takes
    // the entry back. The tests name every server anew, so an entry left behind is taken
    // back at once by a server started under the name and stopped.
    //
    // Returns the server's exit status (0: it ended cleanly), or -1 when it had to be
    // killed or was not running.
    int stop()
    {
        if (server == nullptr)
            return -1;
        server->signal (SIGCONT);
        server->signal (SIGTERM);
        const auto status = server->waitForExit (jackPatienceMs);
        if (! status)
            server->signal (SIGKILL);
        server = nullptr;
        freeRegistryEntry();
        return status.value_or (-1);
    }

    const juce::String& error() const noexcept { return problem; }

    // What the server has written since it last started.
    juce::String log() const { return logs.getChildFile ("jackd-" + juce::String (starts) + ".log").loadFileAsString(); }

private:
    // The server runs on its own library: a JACK library stand-in preloaded into the test
    // stands in for the program's (and one built with a sanitizer cannot run in a server
    // that is not).
    static ChildProcess::Options serverOptions()
    {
        ChildProcess::Options options;
        options.environment = { { "LD_PRELOAD", "" } };
        return options;
    }

    // Whether JACK's registry of servers still holds this server's entry.
    bool isRegistered() const
    {
        juce::MemoryBlock registry;
        if (! juce::File ("/dev/shm/jack-shm-registry").loadFileAsData (registry))
            return false;
        const auto entry = "jack-" + std::to_string (getuid()) + ":" + name.toStdString() + ":";
        const std::string_view text (static_cast<const char*> (registry.getData()), registry.getSize());
        for (auto at = text.find (entry); at != std::string_view::npos; at = text.find (entry, at + 1))
            if (at + entry.size() < text.size() && text[at + entry.size()] == '\0')
                return true;
        return false;
    }

    // Frees an entry the server left behind (see stop()); false when it is still there.
    bool freeRegistryEntry()
    {
        if (! isRegistered())
            return true;
        const juce::ScopedValueSetter<int> sameLog (starts, starts);   // log() keeps showing the server that ran
        if (start (48000))
        {
            server->signal (SIGTERM);
            server->waitForExit (jackPatienceMs);
        }
        server = nullptr;
        return ! isRegistered();
    }

    juce::File logs;
    // One name per server, so nothing the JACK library keeps of an earlier server (a client
    // it lost when that server stopped) meets this one.
    static juce::String nextName()
    {
        static std::atomic<int> servers { 0 };
        return "zen-test-" + juce::String (getpid()) + "-" + juce::String (++servers);
    }
    const juce::String name { nextName() };
    std::unique_ptr<ChildProcess> server;
    int starts = 0;
    juce::String problem;
};
}
