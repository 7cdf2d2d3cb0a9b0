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
// A test process that runs with the stand-in reads what it counted through the functions
// zen_test_jack_open_requests (opens asked for a client name, turned away or not) and
// zen_test_jack_turned_away (opens turned away), found with dlsym (RTLD_DEFAULT, ...).

#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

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

// Whether opens of the client count towards the failed ones.
bool mayTurnAway (const char* name)
{
    const char* names = std::getenv ("ZEN_TEST_JACK_TURN_AWAY");
    if (names == nullptr)
        return true;
    const std::string_view wanted (name != nullptr ? name : "");
    for (std::string_view rest (names); ! rest.empty();)
    {
        const auto comma = rest.find (',');
        if (rest.substr (0, comma) == wanted)
            return true;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr (comma + 1);
    }
    return false;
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

ZEN_FORWARD (int, jack_client_close, (jack_client_t* c), (c))
ZEN_FORWARD (int, jack_activate, (jack_client_t* c), (c))
ZEN_FORWARD (int, jack_deactivate, (jack_client_t* c), (c))
ZEN_FORWARD (jack_nframes_t, jack_get_buffer_size, (jack_client_t* c), (c))
ZEN_FORWARD (jack_nframes_t, jack_get_sample_rate, (jack_client_t* c), (c))
ZEN_FORWARD (void, jack_on_info_shutdown, (jack_client_t* c, JackInfoShutdownCallback f, void* a), (c, f, a))
ZEN_FORWARD (void, jack_on_shutdown, (jack_client_t* c, JackShutdownCallback f, void* a), (c, f, a))
ZEN_FORWARD (int, jack_set_process_callback, (jack_client_t* c, JackProcessCallback f, void* a), (c, f, a))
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
    if ((options & JackServerName) != 0)
    {
        va_list more;
        va_start (more, status);
        const char* server = va_arg (more, const char*);
        va_end (more);
        return open (name, options, status, server);
    }
    return open (name, options, status);
}
