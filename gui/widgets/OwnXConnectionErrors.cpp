// The framework's X window system is only declared with the X headers, which its own
// extensions ask for this way; this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/widgets/OwnXConnectionErrors.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/extensions/shmproto.h>
 #include <dlfcn.h>

 #include <atomic>
#endif

namespace tessel::gui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Xlib's per-connection hook, looked up once from the library the framework loads (it is not
// in the framework's table of X functions): false from a hook drops the error.
using WireToError = Bool (*) (::Display*, XErrorEvent*, void*);
using SetWireToError = WireToError (*) (::Display*, int, WireToError);

SetWireToError setWireToError()
{
    static const SetWireToError function = []() -> SetWireToError
    {
        // Kept loaded for the life of the process: the pointer stays valid.
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
            return reinterpret_cast<SetWireToError> (dlsym (x11, "XESetWireToError"));
        return nullptr;
    }();
    return function;
}

// Sets the hook for every error code, unless it is set already (the first code tells).
bool hookEveryError (::Display* display, WireToError hook)
{
    const auto set = setWireToError();
    if (set == nullptr)
        return false;
    if (set (display, 1, hook) == hook)
        return true;
    for (int code = 2; code < 256; ++code)
        set (display, code, hook);
    return true;
}

Bool dropError (::Display*, XErrorEvent*, void*)
{
    return False;
}

// The framework's connection, and the request code of its shared-memory extension there.
std::atomic<::Display*> frameworkDisplay { nullptr };
std::atomic<int> sharedMemoryRequest { 0 };

Bool dropFrameworkError (::Display* display, XErrorEvent* error, void*)
{
    const auto sharedMemory = sharedMemoryRequest.load();
    const bool attachChecked = display == frameworkDisplay.load() && sharedMemory != 0 && error->request_code == sharedMemory
                               && error->minor_code == X_ShmAttach;
    return attachChecked ? True : False;
}
}

bool keepFrameworkXErrorsFromHost()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display == nullptr || setWireToError() == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (frameworkDisplay.load() != display)
    {
        int request = 0, event = 0, error = 0;
        sharedMemoryRequest = juce::X11Symbols::getInstance()->xQueryExtension (display, "MIT-SHM", &request, &event, &error) ? request : 0;
        frameworkDisplay = display;
    }
    return hookEveryError (display, dropFrameworkError);
}

bool keepXErrorsFromHost (_XDisplay* display)
{
    return display != nullptr && hookEveryError (display, dropError);
}
#else
bool keepFrameworkXErrorsFromHost()
{
    return false;
}

bool keepXErrorsFromHost (_XDisplay*)
{
    return false;
}
#endif
}
