// The framework's X window system is only declared with the X headers, which its own
// extensions ask for this way; this file is compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/widgets/EmbeddedWindowFocus.h"
#include "gui/widgets/OwnXConnectionErrors.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
// Where the framework's windows keep their peers (defined with its X window system).
extern XContext windowHandleXContext;
}
#endif

namespace tessel::gui
{
EmbeddedWindowFocus::EmbeddedWindowFocus (juce::Component& c) : content (c)
{
    content.addComponentListener (this);
    followTopLevel();
}

EmbeddedWindowFocus::~EmbeddedWindowFocus()
{
    watch.reset();
    if (topLevel != nullptr && topLevel.getComponent() != &content)
        topLevel->removeComponentListener (this);
    content.removeComponentListener (this);
}

void EmbeddedWindowFocus::componentParentHierarchyChanged (juce::Component&)
{
    followTopLevel();
}

void EmbeddedWindowFocus::componentBeingDeleted (juce::Component& component)
{
    if (&component == topLevel.getComponent() && &component != &content)
    {
        component.removeComponentListener (this);
        topLevel = nullptr;
        watch.reset();
    }
}

void EmbeddedWindowFocus::followTopLevel()
{
    auto* top = content.getTopLevelComponent();
    if (top != topLevel.getComponent())
    {
        if (topLevel != nullptr && topLevel.getComponent() != &content)
            topLevel->removeComponentListener (this);
        topLevel = top;
        if (top != &content)
            top->addComponentListener (this);
    }
    followWindow();
}

void EmbeddedWindowFocus::followWindow()
{
    auto* peer = topLevel != nullptr ? topLevel->getPeer() : nullptr;
    auto* window = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (watch != nullptr && watch->getWindow() == window)
        return;
    watch.reset();
    if (peer == nullptr)
        return;
    // The framework asks about the host's windows on its own connection from now on.
    keepFrameworkXErrorsFromHost();
    watch = EmbeddedFocusWatch::create (*peer);
}

void EmbeddedWindowFocus::componentBroughtToFront (juce::Component& component)
{
    if (&component != topLevel.getComponent())
        return;
    followWindow();
    if (auto* peer = component.getPeer())
        windowHasTheInputFocus (*peer);
}

void EmbeddedWindowFocus::windowHasTheInputFocus (juce::ComponentPeer& peer)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windows != nullptr ? windows->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    if (display == nullptr || window == 0)
        return;

    // The framework's own peer of the window, as its event handling finds it: the window's
    // context holds the peer's address, stored from the peer's own type.
    XPointer stored = nullptr;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xFindContext (display, (XID) window, juce::windowHandleXContext, &stored) != 0)
            return;
    }
    if (stored == nullptr)
        return;

    // Its handling of a focus-in event for the window: it asks the server which window has
    // the input focus, and acts only when it is this one (or one inside it) and the peer
    // takes itself for unfocused.
    XEvent event {};
    event.xfocus.type = FocusIn;
    event.xfocus.display = display;
    event.xfocus.window = window;
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    windows->handleWindowMessage (static_cast<juce::LinuxComponentPeer*> (static_cast<void*> (stored)), event);
   #else
    juce::ignoreUnused (peer);
   #endif
}
}
