#pragma once

// The JACK client library, loaded when first needed, so the program starts and plays on
// ALSA where JACK is not installed. Only the functions the JACK device type calls.

#include <jack/jack.h>

#include <pthread.h>

namespace tessel::jack
{
// Turns the calling thread's cancellation off and returns the state to put back. libjack
// cancels its own threads asynchronously, at any instruction, and unwinding through a frame
// that may not throw ends the program: every callback of ours that libjack calls turns it
// off first and puts it back as it returns. Deliberately not noexcept, nor is any frame
// between libjack and this call.
inline int cancellationOff()
{
    int previous = PTHREAD_CANCEL_ENABLE;
    ::pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
    return previous;
}

struct Library
{
    // The library with every function below, or null when it is not installed (or lacks
    // one of them). Loaded once; thread-safe.
    static const Library* get();

    jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*clientClose) (jack_client_t*) = nullptr;
    int (*activate) (jack_client_t*) = nullptr;
    int (*deactivate) (jack_client_t*) = nullptr;
    jack_nframes_t (*getBufferSize) (jack_client_t*) = nullptr;
    jack_nframes_t (*getSampleRate) (jack_client_t*) = nullptr;
    void (*onInfoShutdown) (jack_client_t*, JackInfoShutdownCallback, void*) = nullptr;
    void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
    int (*setProcessCallback) (jack_client_t*, JackProcessCallback, void*) = nullptr;
    int (*setPortConnectCallback) (jack_client_t*, JackPortConnectCallback, void*) = nullptr;
    int (*setXRunCallback) (jack_client_t*, JackXRunCallback, void*) = nullptr;
    int (*setGraphOrderCallback) (jack_client_t*, JackGraphOrderCallback, void*) = nullptr;
    jack_port_t* (*portRegister) (jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    void* (*portGetBuffer) (jack_port_t*, jack_nframes_t) = nullptr;
    const char* (*portName) (const jack_port_t*) = nullptr;
    int (*portConnected) (const jack_port_t*) = nullptr;
    void (*portGetLatencyRange) (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t*) = nullptr;
    const char** (*getPorts) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    int (*connect) (jack_client_t*, const char*, const char*) = nullptr;
    void (*free) (void*) = nullptr;
    void (*setErrorFunction) (void (*) (const char*)) = nullptr;   // may be missing
};
}
