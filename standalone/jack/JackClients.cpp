#include "standalone/jack/JackClients.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace tessel::jack
{
namespace
{
    std::atomic<int> cleanups { 0 };   // libjack's cleanups of a lost server's clients

    // libjack's error messages, printed as its own default does; the one that announces
    // a cleanup is counted. libjack calls it on the thread that opens a client.
    void errorMessage (const char* text)
    {
        const auto previous = cancellationOff();   // libjack's own threads report errors too
        if (std::strstr (text, "clients are still allocated") != nullptr)
            cleanups.fetch_add (1);
        std::fprintf (stderr, "%s\n", text);
        std::fflush (stderr);
        ::pthread_setcancelstate (previous, nullptr);
    }

    struct Table
    {
        std::vector<HeldClient*> held;   // under the lock

        // Under the lock: a held client that opened before libjack's last cleanup is gone.
        void markFreed()
        {
            const auto count = cleanups.load();
            for (auto* client : held)
                if (count > client->cleanupsAtOpen && ! client->freed.exchange (true))
                    client->lost();
            held.erase (std::remove_if (held.begin(), held.end(), [] (auto* client) { return client->freed.load(); }),
                        held.end());
        }
    };

    Table& table()
    {
        static Table instance;
        return instance;
    }

    // Under the lock.
    void closeHeld (const Library& jack, Table& clients, HeldClient& client)
    {
        clients.held.erase (std::remove (clients.held.begin(), clients.held.end(), &client), clients.held.end());
        if (client.client != nullptr && ! client.freed.load())
            jack.clientClose (client.client);
        client.freed = true;
    }

    void listenToErrors (const Library& jack)
    {
        static std::once_flag once;
        std::call_once (once, [&jack] {
            if (jack.setErrorFunction != nullptr)
                jack.setErrorFunction (errorMessage);
        });
    }
}

namespace clients
{
    std::mutex& lock()
    {
        static std::mutex instance;
        return instance;
    }

    jack_client_t* open (const Library& jack, const juce::String& name, HeldClient* toHold, bool* turnedAway)
    {
        listenToErrors (jack);
        const std::lock_guard guard (lock());

        auto& clients = table();
        clients.markFreed();

        // The clients of a server that has gone are closed before anything opens: libjack
        // would free them in the open, whatever their server still tells them.
        for (auto* held : std::vector<HeldClient*> (clients.held))
            if (held->serverShutDown.load())
            {
                while (! held->mayCloseNow())
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                closeHeld (jack, clients, *held);
            }

        jack_status_t status {};
        auto* client = jack.clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
        clients.markFreed();
        if (client != nullptr)
        {
            toHold->client = client;
            toHold->cleanupsAtOpen = cleanups.load();
            clients.held.push_back (toHold);
        }
        // libjack says JackServerFailed when it found no server to talk to; any other
        // failure came from a server that answered.
        if (turnedAway != nullptr)
            *turnedAway = client == nullptr && (status & JackServerFailed) == 0;
        return client;
    }

    void close (const Library& jack, HeldClient& client)
    {
        const std::lock_guard guard (lock());
        auto& clients = table();
        clients.markFreed();
        closeHeld (jack, clients, client);
    }

    std::unique_lock<std::mutex> hold()
    {
        std::unique_lock guard (lock());
        table().markFreed();
        return guard;
    }

    int numHeld()
    {
        const std::lock_guard guard (lock());
        return (int) table().held.size();
    }
}
}
