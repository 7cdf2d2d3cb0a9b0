/*
 * Opens libjack at run time and fills a table of function pointers from it by symbol name.
 * Library::get runs load on its first call and keeps the answer, null included, for the rest of
 * the process, so a library installed later is found only after a restart.
 */
#include "standalone/jack/JackLibrary.h"

#include <dlfcn.h>

namespace tessel::jack
{
namespace
{
    // The cast takes its type from the member passed in, so that member's signature must match the
    // library's own; nothing checks it here.
    template <typename Function>
    bool find (void* handle, Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (::dlsym (handle, name));
        return function != nullptr;
    }

    const Library* load()
    {
        // RTLD_NOW resolves every symbol at once, so an incomplete installation fails here as
        // null, not later inside a call.
        auto* handle = ::dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            handle = ::dlopen ("libjack.so", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;

        // Never unloaded: its threads may outlive every client of ours.
        static Library library;
        auto& l = library;
        // The chain stops at the first name not found and leaves the later pointers null, which no
        // caller sees because load then returns null.
        const bool complete = find (handle, l.clientOpen, "jack_client_open") && find (handle, l.clientClose, "jack_client_close")
                              && find (handle, l.activate, "jack_activate") && find (handle, l.deactivate, "jack_deactivate")
                              && find (handle, l.getBufferSize, "jack_get_buffer_size")
                              && find (handle, l.getSampleRate, "jack_get_sample_rate")
                              && find (handle, l.onInfoShutdown, "jack_on_info_shutdown")
                              && find (handle, l.onShutdown, "jack_on_shutdown")
                              && find (handle, l.setProcessCallback, "jack_set_process_callback")
                              && find (handle, l.setPortConnectCallback, "jack_set_port_connect_callback")
                              && find (handle, l.setXRunCallback, "jack_set_xrun_callback")
                              && find (handle, l.setGraphOrderCallback, "jack_set_graph_order_callback")
                              && find (handle, l.portRegister, "jack_port_register")
                              && find (handle, l.portGetBuffer, "jack_port_get_buffer")
                              && find (handle, l.portName, "jack_port_name")
                              && find (handle, l.portConnected, "jack_port_connected")
                              && find (handle, l.portGetLatencyRange, "jack_port_get_latency_range")
                              && find (handle, l.getPorts, "jack_get_ports") && find (handle, l.connect, "jack_connect")
                              && find (handle, l.free, "jack_free");
        // The result does not count towards complete, so callers must test this pointer before
        // using it.
        find (handle, l.setErrorFunction, "jack_set_error_function");
        return complete ? &library : nullptr;
    }
}

const Library* Library::get()
{
    static const Library* const library = load();
    return library;
}
}
