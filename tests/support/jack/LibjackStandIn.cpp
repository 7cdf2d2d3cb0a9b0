// A stand-in for the JACK client library, for the tests that start the built program: it
// is preloaded into the program (LD_PRELOAD) under libjack's soname, so the program's own
// dlopen ("libjack.so.0") finds it, and it passes every call the program makes to the real
// library, which it loads beside itself; only the first client opens of the process fail,
// as a busy server turns clients away now and then (with the status such a server gives:
// a failure, but not JackServerFailed, which means there was no server).
//
// ZEN_TEST_JACK_FAILED_OPENS says how many (default 1). ZEN_TEST_JACK_TURN_AWAY, when set,
// names the clients turned away (names separated by commas); only their opens count, and
// every other client opens. The real library's path is built in (ZEN_REAL_LIBJACK).
//
// ZEN_TEST_JACK_HOLD_GRAPH, when set, names clients (separated by commas) that the server
// runs slowly, as a slow client on a busy machine: the first cycle after the client's
// first activation does not end until the client deactivates or closes, or its server
// shuts down. A server takes a change of its graph (a connection) over only at a cycle
// whose last one has ended, so meanwhile it shows its clients no connection made since
// (up to the server's client timeout, `jackd -t`). The activation returns once that cycle
// is held and the server has begun a cycle since: nothing the client does next (wiring
// its ports) is shown meanwhile. A client that starts late runs its first cycle (libjack
// runs it without the program's callback) and the held one back to back, and the server,
// whose next cycle may be late too, counts the first as the end of the last cycle: until
// its next cycle has begun, a change still takes over.
//
// A test process that runs with the stand-in reads what it counted through the functions
// zen_test_jack_open_requests (opens asked for a client name, turned away or not) and
// zen_test_jack_turned_away (opens turned away), found with dlsym (RTLD_DEFAULT, ...).

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace
{
void* realLibrary()
{
    // Global, so dlsym (RTLD_NEXT, ...) from here finds its functions.
    static void* handle = [] {
        auto* h = ::dlopen (ZEN_REAL_LIBJACK, RTLD_NOW | RTLD_GLOBAL);
        if (h == nullptr)
        {
            std::fprintf (stderr, "libjack stand-in: %s\n", ::dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <typename Function>
Function real (const char* name)
{
    realLibrary();
    auto* function = ::dlsym (RTLD_NEXT, name);
    if (function == nullptr)
    {
        std::fprintf (stderr, "libjack stand-in: the real library has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function> (function);
}

int opensToFail()
{
    static const int count = [] {
        const char* text = std::getenv ("ZEN_TEST_JACK_FAILED_OPENS");
        return text != nullptr ? std::atoi (text) : 1;
    }();
    return count;
}

// Whether the list of names separated by commas holds the name.
bool names (const char* list, const char* name)
{
    const std::string_view wanted (name != nullptr ? name : "");
    for (std::string_view rest (list); ! rest.empty();)
    {
        const auto comma = rest.find (',');
        if (rest.substr (0, comma) == wanted)
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr (comma + 1);
    }
    return false;
}

// Whether opens of the client count towards the failed ones.
bool mayTurnAway (const char* name)
{
    const char* list = std::getenv ("ZEN_TEST_JACK_TURN_AWAY");
    return list == nullptr || names (list, name);
}

std::atomic<int> opens { 0 };
std::atomic<int> turnedAway { 0 };

// The opens asked for, by client name.
struct Requests
{
    std::mutex lock;
    std::map<std::string, int> byName;   // under the lock
};

Requests& requests()
{
    static Requests instance;
    return instance;
}

// A client the server runs slowly (ZEN_TEST_JACK_HOLD_GRAPH), and the callbacks the program
// gave it, which the stand-in's own pass on.
struct Hold
{
    std::string name;
    std::mutex lock;
    std::condition_variable changed;
    JackProcessCallback process = nullptr;
    void* processArgument = nullptr;
    JackInfoShutdownCallback infoShutdown = nullptr;
    void* infoShutdownArgument = nullptr;
    JackShutdownCallback shutdown = nullptr;
    void* shutdownArgument = nullptr;
    bool activated = false;   // the cycle after this activation is held
    bool holding = false;     // a cycle is held now
    bool released = false;    // for good: the cycles run as they come

    void release()
    {
        {
            const std::lock_guard guard (lock);
            released = true;
        }
        changed.notify_all();
    }
};

// The held clients by the handle libjack gave them. A hold is never freed: libjack's threads
// of a client it freed itself may still be about to call back.
struct Holds
{
    std::mutex lock;
    std::map<jack_client_t*, Hold*> byClient;   // under the lock
};

Holds& holds()
{
    static Holds instance;
    return instance;
}

Hold* holdOf (jack_client_t* client)
{
    auto& all = holds();
    const std::lock_guard guard (all.lock);
    const auto found = all.byClient.find (client);
    return found != all.byClient.end() ? found->second : nullptr;
}

// Called by libjack, on its threads, which it cancels asynchronously: cancellation stays
// off while they hold a lock of the stand-in, and while the program's callback runs.
int cancellationOff()
{
    int previous = PTHREAD_CANCEL_ENABLE;
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

int holdingProcess (jack_nframes_t frames, void* argument)
{
    const auto previous = cancellationOff();
    auto& hold = *static_cast<Hold*> (argument);
    {
        std::unique_lock guard (hold.lock);
        if (hold.activated && ! hold.released)
        {
            hold.holding = true;
            hold.changed.notify_all();
            hold.changed.wait (guard, [&hold] { return hold.released; });
        }
    }
    const auto result = hold.process != nullptr ? hold.process (frames, hold.processArgument) : 0;
    ::pthread_setcancelstate (previous, nullptr);
    return result;
}

void holdingInfoShutdown (jack_status_t code, const char* reason, void* argument)
{
    const auto previous = cancellationOff();
    auto& hold = *static_cast<Hold*> (argument);
    hold.release();
    if (hold.infoShutdown != nullptr)
        hold.infoShutdown (code, reason, hold.infoShutdownArgument);
    ::pthread_setcancelstate (previous, nullptr);
}

void holdingShutdown (void* argument)
{
    const auto previous = cancellationOff();
    auto& hold = *static_cast<Hold*> (argument);
    hold.release();
    if (hold.shutdown != nullptr)
        hold.shutdown (hold.shutdownArgument);
    ::pthread_setcancelstate (previous, nullptr);
}
}

extern "C" __attribute__ ((visibility ("default"))) int zen_test_jack_open_requests (const char* name)
{
    auto& all = requests();
    const std::lock_guard guard (all.lock);
    const auto found = all.byName.find (name != nullptr ? name : "");
    return found != all.byName.end() ? found->second : 0;
}

extern "C" __attribute__ ((visibility ("default"))) int zen_test_jack_turned_away() { return turnedAway.load(); }

// Every function the program looks up, passed on as it is, but the open.
#define ZEN_FORWARD(result, name, parameters, arguments)                                       \
    extern "C" __attribute__ ((visibility ("default"))) result name parameters                 \
    {                                                                                          \
        static const auto function = real<result (*) parameters> (#name);                      \
        return function arguments;                                                             \
    }

ZEN_FORWARD (jack_nframes_t, jack_get_buffer_size, (jack_client_t* c), (c))
ZEN_FORWARD (jack_nframes_t, jack_get_sample_rate, (jack_client_t* c), (c))
ZEN_FORWARD (int, jack_set_port_connect_callback, (jack_client_t* c, JackPortConnectCallback f, void* a), (c, f, a))
ZEN_FORWARD (int, jack_set_xrun_callback, (jack_client_t* c, JackXRunCallback f, void* a), (c, f, a))
ZEN_FORWARD (int, jack_set_graph_order_callback, (jack_client_t* c, JackGraphOrderCallback f, void* a), (c, f, a))
ZEN_FORWARD (jack_port_t*, jack_port_register,
             (jack_client_t* c, const char* n, const char* t, unsigned long f, unsigned long b), (c, n, t, f, b))
ZEN_FORWARD (void*, jack_port_get_buffer, (jack_port_t* p, jack_nframes_t n), (p, n))
ZEN_FORWARD (const char*, jack_port_name, (const jack_port_t* p), (p))
ZEN_FORWARD (int, jack_port_connected, (const jack_port_t* p), (p))
ZEN_FORWARD (void, jack_port_get_latency_range, (jack_port_t* p, jack_latency_callback_mode_t m, jack_latency_range_t* r),
             (p, m, r))
ZEN_FORWARD (const char**, jack_get_ports, (jack_client_t* c, const char* n, const char* t, unsigned long f), (c, n, t, f))
ZEN_FORWARD (int, jack_connect, (jack_client_t* c, const char* s, const char* d), (c, s, d))
ZEN_FORWARD (void, jack_free, (void* p), (p))
ZEN_FORWARD (void, jack_set_error_function, (void (*f) (const char*)), (f))
// And those the tests' own client uses besides (tests/standalone/JackTestClient.h), for a
// test process that runs with the stand-in.
ZEN_FORWARD (int, jack_set_port_registration_callback, (jack_client_t* c, JackPortRegistrationCallback f, void* a), (c, f, a))
ZEN_FORWARD (jack_port_t*, jack_port_by_name, (jack_client_t* c, const char* n), (c, n))
ZEN_FORWARD (int, jack_port_connected_to, (const jack_port_t* p, const char* n), (p, n))

// The held clients' callbacks go through the stand-in's own; every other client's straight
// to the real library.
extern "C" __attribute__ ((visibility ("default"))) int jack_set_process_callback (jack_client_t* c, JackProcessCallback f,
                                                                                   void* a)
{
    static const auto set = real<int (*) (jack_client_t*, JackProcessCallback, void*)> ("jack_set_process_callback");
    auto* hold = holdOf (c);
    if (hold == nullptr)
        return set (c, f, a);
    hold->process = f;
    hold->processArgument = a;
    return set (c, holdingProcess, hold);
}

extern "C" __attribute__ ((visibility ("default"))) void jack_on_info_shutdown (jack_client_t* c, JackInfoShutdownCallback f,
                                                                                void* a)
{
    static const auto set = real<void (*) (jack_client_t*, JackInfoShutdownCallback, void*)> ("jack_on_info_shutdown");
    auto* hold = holdOf (c);
    if (hold == nullptr)
        return set (c, f, a);
    hold->infoShutdown = f;
    hold->infoShutdownArgument = a;
    set (c, holdingInfoShutdown, hold);
}

extern "C" __attribute__ ((visibility ("default"))) void jack_on_shutdown (jack_client_t* c, JackShutdownCallback f, void* a)
{
    static const auto set = real<void (*) (jack_client_t*, JackShutdownCallback, void*)> ("jack_on_shutdown");
    auto* hold = holdOf (c);
    if (hold == nullptr)
        return set (c, f, a);
    hold->shutdown = f;
    hold->shutdownArgument = a;
    set (c, holdingShutdown, hold);
}

// A held client's first activation returns once the server runs the client's next cycle,
// which it then holds, or once the client's server has shut down.
extern "C" __attribute__ ((visibility ("default"))) int jack_activate (jack_client_t* c)
{
    static const auto activate = real<int (*) (jack_client_t*)> ("jack_activate");
    auto* hold = holdOf (c);
    if (hold == nullptr)
        return activate (c);
    bool first = false;
    {
        const std::lock_guard guard (hold->lock);
        first = ! std::exchange (hold->activated, true);
    }
    const auto result = activate (c);
    if (result != 0 || ! first)
        return result;
    {
        std::unique_lock guard (hold->lock);
        hold->changed.wait (guard, [hold] { return hold->holding || hold->released; });
    }
    // The frame time moves on as each cycle of the server begins, before the server looks
    // whether the last one ended: once it has moved on twice, the server has looked.
    static const auto lastFrameTime = real<jack_nframes_t (*) (const jack_client_t*)> ("jack_last_frame_time");
    const auto isReleased = [hold] { const std::lock_guard guard (hold->lock); return hold->released; };
    for (int begun = 0, frame = (int) lastFrameTime (c); begun < 2 && ! isReleased();)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        if (const auto now = (int) lastFrameTime (c); now != frame)
        {
            frame = now;
            ++begun;
        }
    }
    if (! isReleased())
        std::fprintf (stderr, "libjack stand-in: holds a cycle of the client %s\n", hold->name.c_str());
    else
        std::fprintf (stderr, "libjack stand-in: the client %s was let go before its cycle came\n", hold->name.c_str());
    return result;
}

extern "C" __attribute__ ((visibility ("default"))) int jack_deactivate (jack_client_t* c)
{
    static const auto deactivate = real<int (*) (jack_client_t*)> ("jack_deactivate");
    if (auto* hold = holdOf (c))
        hold->release();
    return deactivate (c);
}

extern "C" __attribute__ ((visibility ("default"))) int jack_client_close (jack_client_t* c)
{
    static const auto close = real<int (*) (jack_client_t*)> ("jack_client_close");
    if (auto* hold = holdOf (c))
        hold->release();
    const auto result = close (c);
    auto& all = holds();
    const std::lock_guard guard (all.lock);
    all.byClient.erase (c);
    return result;
}

extern "C" __attribute__ ((visibility ("default"))) jack_client_t* jack_client_open (const char* name, jack_options_t options,
                                                                                     jack_status_t* status, ...)
{
    static const auto open = real<jack_client_t* (*) (const char*, jack_options_t, jack_status_t*, ...)> ("jack_client_open");
    {
        auto& all = requests();
        const std::lock_guard guard (all.lock);
        ++all.byName[name != nullptr ? name : ""];
    }
    if (mayTurnAway (name) && opens.fetch_add (1) < opensToFail())
    {
        turnedAway.fetch_add (1);
        std::fprintf (stderr, "libjack stand-in: turned away the client %s\n", name);
        if (status != nullptr)
            *status = static_cast<jack_status_t> (JackFailure | JackServerError);
        return nullptr;
    }
    jack_client_t* client = nullptr;
    if ((options & JackServerName) != 0)
    {
        va_list more;
        va_start (more, status);
        const char* server = va_arg (more, const char*);
        va_end (more);
        client = open (name, options, status, server);
    }
    else
        client = open (name, options, status);

    if (client != nullptr)
    {
        const char* held = std::getenv ("ZEN_TEST_JACK_HOLD_GRAPH");
        auto& all = holds();
        const std::lock_guard guard (all.lock);
        if (held != nullptr && names (held, name))
            all.byClient[client] = new Hold { name != nullptr ? name : "" };
        else
            all.byClient.erase (client);   // a handle libjack freed and gave out again
    }
    return client;
}
