#include "standalone/jack/JackClients.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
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
        // The looking clients last gave way to a device's client, which the server turned
        // away all the same, and it has turned no looking client away since. Under the lock.
        bool gaveWayInVain = false;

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

    // Under the lock: closes the looking clients that give way; whether there was one.
    bool closeLookingClients (const Library& jack, Table& clients)
    {
        bool closed = false;
        for (auto* held : std::vector<HeldClient*> (clients.held))
            if (held->looksOnly && ! held->keepsItsPlace && ! held->freed.load())
            {
                closeHeld (jack, clients, *held);
                closed = true;
            }
        return closed;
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

        // libjack says JackServerFailed when it found no server to talk to; any other
        // failure came from a server that answered.
        jack_status_t status {};
        const auto openClient = [&]
        {
            status = {};
            auto* opened = jack.clientOpen (name.toRawUTF8(), JackNoStartServer, &status);
            clients.markFreed();
            return opened;
        };
        const auto refused = [&status] (jack_client_t* opened) { return opened == nullptr && (status & JackServerFailed) == 0; };

        auto* client = openClient();
        if (refused (client))
        {
            if (toHold->looksOnly)
                clients.gaveWayInVain = false;   // room is short: the next looking client gives way again
            else if (closeLookingClients (jack, clients))
            {
                client = openClient();
                clients.gaveWayInVain = refused (client);
            }
        }

        if (client != nullptr)
        {
            toHold->client = client;
            toHold->cleanupsAtOpen = cleanups.load();
            if (toHold->looksOnly)
                toHold->keepsItsPlace = std::exchange (clients.gaveWayInVain, false);
            clients.held.push_back (toHold);
        }
        if (turnedAway != nullptr)
            *turnedAway = refused (client);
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

    jack_client_t* deviceClientWhileHeld()
    {
        for (auto* held : table().held)
            if (! held->looksOnly && held->client != nullptr && ! held->freed.load() && ! held->serverShutDown.load())
                return held->client;
        return nullptr;
    }

    int numHeld()
    {
        const std::lock_guard guard (lock());
        return (int) table().held.size();
    }
}
}
