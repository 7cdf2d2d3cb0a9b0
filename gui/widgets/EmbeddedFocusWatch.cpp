// The framework's X window system is only declared with the X headers, which its own
// extensions ask for this way; this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/widgets/EmbeddedFocusWatch.h"
#include "gui/widgets/OwnXConnectionErrors.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <X11/Xatom.h>
 #include <X11/extensions/XInput2.h>   // types and constants; the functions are looked up at run time
 #include <dlfcn.h>

 #include <algorithm>
 #include <string>
 #include <vector>

namespace juce
{
// Where the framework's windows keep their peers (defined with its X window system).
extern XContext windowHandleXContext;
}
#endif

namespace tessel::gui
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The few functions the framework's table of X functions lacks: the input extension's and the
// reading of an extension's event data. Looked up once, from the libraries the process
// already has or can load; missing input functions leave the raw presses unheard.
struct InputExtension
{
    Status (*queryVersion) (::Display*, int*, int*) = nullptr;
    int (*selectEvents) (::Display*, ::Window, XIEventMask*, int) = nullptr;
    Bool (*getEventData) (::Display*, XGenericEventCookie*) = nullptr;
    void (*freeEventData) (::Display*, XGenericEventCookie*) = nullptr;

    bool available() const noexcept { return queryVersion != nullptr && selectEvents != nullptr && getEventData != nullptr && freeEventData != nullptr; }

    static const InputExtension& get()
    {
        static const InputExtension functions;
        return functions;
    }

private:
    InputExtension()
    {
        // Kept loaded for the life of the process: the pointers stay valid.
        if (auto* xi = dlopen ("libXi.so.6", RTLD_LAZY | RTLD_LOCAL))
        {
            queryVersion = reinterpret_cast<decltype (queryVersion)> (dlsym (xi, "XIQueryVersion"));
            selectEvents = reinterpret_cast<decltype (selectEvents)> (dlsym (xi, "XISelectEvents"));
        }
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        {
            getEventData = reinterpret_cast<decltype (getEventData)> (dlsym (x11, "XGetEventData"));
            freeEventData = reinterpret_cast<decltype (freeEventData)> (dlsym (x11, "XFreeEventData"));
        }
    }
};

// Takes the focus back at most this often per click in the window.
constexpr int reclaimsPerClick = 2;

// How often the framework's connection is looked at for events it read but left queued.
constexpr int queueCheckMs = 20;
}

struct EmbeddedFocusWatch::Connection : private juce::Timer
{
    Connection (::Display* framework, ::Window watched, ::Display* own) : frameworkDisplay (framework), window (watched), display (own)
    {
        auto& x = *juce::X11Symbols::getInstance();
        root = x.xDefaultRootWindow (display);
        wmSelection = x.xInternAtom (display, ("WM_S" + std::to_string (x.xDefaultScreen (display))).c_str(), False);
        supportingWmCheck = x.xInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);

        x.xSelectInput (display, window, FocusChangeMask);

        const auto& xi = InputExtension::get();
        int event = 0, error = 0;
        int major = 2, minor = 2;
        if (xi.available() && x.xQueryExtension (display, "XInputExtension", &inputOpcode, &event, &error)
            && xi.queryVersion (display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1)))
        {
            // Raw presses reach every client that asks on the root window, also while a
            // window manager or a menu holds the pointer (since version 2.1).
            unsigned char bits[XIMaskLen (XI_LASTEVENT)] = {};
            XISetMask (bits, XI_RawButtonPress);
            XIEventMask mask { XIAllMasterDevices, (int) sizeof (bits), bits };
            hearsClicks = xi.selectEvents (display, root, &mask, 1) == Success;
        }
        x.xSync (display, False);

        juce::LinuxEventLoop::registerFdCallback (x.xConnectionNumber (display), [this] (int) { readEvents(); });
        startTimer (queueCheckMs);
    }

    ~Connection() override
    {
        stopTimer();
        auto& x = *juce::X11Symbols::getInstance();
        juce::LinuxEventLoop::unregisterFdCallback (x.xConnectionNumber (display));
        x.xCloseDisplay (display);
    }

    void readEvents()
    {
        auto& x = *juce::X11Symbols::getInstance();
        while (x.xPending (display) > 0)
        {
            XEvent event {};
            x.xNextEvent (display, &event);
            if (event.type == GenericEvent)
                readInputEvent (event.xcookie);
            else if (event.type == FocusOut && event.xfocus.window == window)
                focusLeft (event.xfocus);
        }
        handOutQueuedEvents();
    }

    // The framework reads its connection when the connection has something to read; a reply
    // it waits for outside that (a repaint, a window opened or closed) also reads the events
    // that came before the reply into its queue, where they wait for the next event to come
    // (the press of a click that took no focus yet: the keys then go to the host). Such
    // events are handed to its reading from here.
    void handOutQueuedEvents()
    {
        int queued = 0;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = QLength (frameworkDisplay);
        }
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (frameworkDisplay));
    }

    void timerCallback() override { handOutQueuedEvents(); }

    void readInputEvent (XGenericEventCookie& cookie)
    {
        const auto& xi = InputExtension::get();
        if (! hearsClicks || cookie.extension != inputOpcode || cookie.evtype != XI_RawButtonPress
            || ! xi.getEventData (display, &cookie))
            return;
        const auto* raw = static_cast<const XIRawEvent*> (cookie.data);
        const auto button = raw->detail;
        const auto time = (::Time) raw->time;
        xi.freeEventData (display, &cookie);

        // The three buttons that click; the wheel's presses never move the focus.
        if (button >= 1 && button <= 3)
            clicked (time);
    }

    // A press anywhere on the screen, in the order the server made it.
    void clicked (::Time time)
    {
        const auto path = windowsUnderPointer();
        if (std::find (path.begin(), path.end(), window) != path.end())
        {
            lastClickWasHere = true;
            reclaimsLeft = reclaimsPerClick;
            return;
        }
        lastClickWasHere = false;

        // Another window of the framework (an editor of another instance, a menu) takes the
        // focus for its click itself.
        if (path.empty() || std::any_of (path.begin(), path.end(), [this] (::Window w) { return isFrameworkWindow (w); }))
            return;
        if (! holdsTheFocus() || windowManagerRuns() || isPopup (path.front()))
            return;
        giveTheKeysBack (time);
    }

    void focusLeft (const XFocusChangeEvent& event)
    {
        // A grab of the keyboard (a window manager's switcher) moves no focus; a change
        // within the window is no loss.
        if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyInferior
            || event.detail == NotifyPointer)
            return;
        if (! lastClickWasHere || reclaimsLeft <= 0 || holdsTheFocus())
            return;

        auto& x = *juce::X11Symbols::getInstance();
        ::Window focus = 0;
        int revert = 0;
        x.xGetInputFocus (display, &focus, &revert);
        if (focus == None || focus == PointerRoot || topLevelOf (focus) != topLevelOf (window))
            return;

        --reclaimsLeft;
        x.xSetInputFocus (display, window, RevertToParent, CurrentTime);
        x.xFlush (display);
    }

    // The windows under the pointer, top-level first (empty over the bare root window).
    std::vector<::Window> windowsUnderPointer() const
    {
        auto& x = *juce::X11Symbols::getInstance();
        std::vector<::Window> path;
        ::Window at = root;
        for (int depth = 0; depth < 64; ++depth)
        {
            ::Window rootReturn = 0, child = 0;
            int rootX = 0, rootY = 0, winX = 0, winY = 0;
            unsigned int mask = 0;
            if (! x.xQueryPointer (display, at, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask) || child == None)
                break;
            path.push_back (child);
            at = child;
        }
        return path;
    }

    ::Window parentOf (::Window w) const
    {
        auto& x = *juce::X11Symbols::getInstance();
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x.xQueryTree (display, w, &rootReturn, &parent, &children, &count) == 0)
            return None;
        if (children != nullptr)
            x.xFree (children);
        return parent;
    }

    // The child of the root window that holds the window (the window manager's frame, or a
    // top-level window without one).
    ::Window topLevelOf (::Window w) const
    {
        for (int depth = 0; depth < 64 && w != None && w != root; ++depth)
        {
            const auto parent = parentOf (w);
            if (parent == root)
                return w;
            w = parent;
        }
        return None;
    }

    bool holdsTheFocus() const
    {
        auto& x = *juce::X11Symbols::getInstance();
        ::Window focus = 0;
        int revert = 0;
        x.xGetInputFocus (display, &focus, &revert);
        for (int depth = 0; depth < 64 && focus != None && focus != PointerRoot && focus != root; ++depth)
        {
            if (focus == window)
                return true;
            focus = parentOf (focus);
        }
        return false;
    }

    bool isFrameworkWindow (::Window w) const
    {
        XPointer stored = nullptr;
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xFindContext (frameworkDisplay, (XID) w, juce::windowHandleXContext, &stored) == 0
               && stored != nullptr;
    }

    ::Window windowProperty (::Window w, Atom property) const
    {
        auto& x = *juce::X11Symbols::getInstance();
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        ::Window value = None;
        if (x.xGetWindowProperty (display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
            && data != nullptr)
        {
            if (type == XA_WINDOW && format == 32 && count == 1)
                value = (::Window) *reinterpret_cast<const unsigned long*> (data);
            x.xFree (data);
        }
        return value;
    }

    // A window manager owns the screen's selection (ICCCM), or names a window of its own
    // that names itself (EWMH).
    bool windowManagerRuns() const
    {
        if (juce::X11Symbols::getInstance()->xGetSelectionOwner (display, wmSelection) != None)
            return true;
        const auto check = windowProperty (root, supportingWmCheck);
        return check != None && windowProperty (check, supportingWmCheck) == check;
    }

    // A menu or a tip: it takes the keyboard itself when it wants it.
    bool isPopup (::Window w) const
    {
        XWindowAttributes attributes {};
        return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, w, &attributes) != 0 && attributes.override_redirect;
    }

    // Without a window manager, the X server sends the keys to the window under the pointer
    // until a program takes the focus: the framework took it at the musician's click in the
    // plug-in, and so kept every key. A click elsewhere puts the server back in that state,
    // naming no window: the clicked window hears the keys as it did before that click. The
    // host's windows are told nothing (a window manager's messages are a window manager's
    // to send). The click's time keeps a focus change that came after the click (a program
    // that takes the focus for the same click itself).
    void giveTheKeysBack (::Time time)
    {
        auto& x = *juce::X11Symbols::getInstance();
        x.xSetInputFocus (display, PointerRoot, RevertToPointerRoot, time);
        x.xFlush (display);
    }

    ::Display* const frameworkDisplay;
    const ::Window window;
    ::Display* const display;
    ::Window root = None;
    Atom wmSelection = None, supportingWmCheck = None;
    int inputOpcode = 0;
    bool hearsClicks = false;

    bool lastClickWasHere = false;
    int reclaimsLeft = 0;
};

std::unique_ptr<EmbeddedFocusWatch> EmbeddedFocusWatch::create (juce::ComponentPeer& peer)
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* framework = windows != nullptr ? windows->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (framework == nullptr || window == 0)
        return nullptr;

    const char* name = nullptr;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        name = DisplayString (framework);
    }
    auto* own = juce::X11Symbols::getInstance()->xOpenDisplay (name);
    if (own == nullptr)
        return nullptr;
    // The watch asks about windows that are not the plug-in's (the one under a click, the
    // focused one, the one a window manager names on the root window, which a window
    // manager that quit leaves named there, gone).
    if (! keepXErrorsFromHost (own))
    {
        juce::X11Symbols::getInstance()->xCloseDisplay (own);
        return nullptr;
    }
    return std::unique_ptr<EmbeddedFocusWatch> (new EmbeddedFocusWatch (std::make_unique<Connection> (framework, window, own)));
}

void* EmbeddedFocusWatch::getWindow() const noexcept
{
    return (void*) (juce::pointer_sized_uint) connection->window;
}
#else
struct EmbeddedFocusWatch::Connection
{
};

std::unique_ptr<EmbeddedFocusWatch> EmbeddedFocusWatch::create (juce::ComponentPeer&)
{
    return nullptr;
}

void* EmbeddedFocusWatch::getWindow() const noexcept
{
    return nullptr;
}
#endif

EmbeddedFocusWatch::EmbeddedFocusWatch (std::unique_ptr<Connection> c) : connection (std::move (c)) {}

EmbeddedFocusWatch::~EmbeddedFocusWatch() = default;
}
