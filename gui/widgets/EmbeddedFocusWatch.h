#pragma once

// Who gets the keys after a window embedded in a host's window took the X input focus for a
// click (a plug-in's editor on Linux). The framework takes the focus for its window at every
// click there, and nothing else ever moves it on the window's behalf, in either direction:
//
// - A window manager that reacts late to a window mapped or closed before the click (it
//   focuses the host's new editor window, or falls back to one after another closed) takes
//   the focus from the clicked field: no caret, and the keys go to the host. When the
//   window loses the focus to a window of its own host window while the musician's last
//   click was in it, the watch takes the focus back (twice per click at most, so a host that
//   insists keeps it).
// - Without a window manager nothing gives the focus back when the musician clicks the
//   host's own window: the keys stay with the plug-in. When a click lands outside every
//   window of this process's framework (and outside a menu) while the watched window holds
//   the focus, the watch puts the server back in the state it is in before any program
//   takes the focus: the keys go to the window under the pointer, the clicked one. It names
//   no window and tells the host nothing (it never speaks for a window manager), with the
//   click's own time, so a program that takes the focus for the same click itself keeps it.
//
// - Events the framework's connection read while it waited for a reply outside its event
//   handling stay queued until the next event comes: a click that lands then is not handled
//   (no focus taken, no caret) and the keys typed next go to the host, so nothing comes to
//   wake the framework. The watch hands such events to the framework's reading after every
//   event it hears and every few milliseconds.
//
// It sees the focus and the clicks in the order the X server made them: a connection of its own to the display
// hears the window's focus changes and every button press on the screen (the input
// extension's raw events, which reach a client whatever window the press lands in). The
// extension's library is loaded when first needed; without it, or without the extension,
// only the focus is kept. The connection is served by the message loop; the watch stops
// hearing it before it closes.
//
// The windows it asks about are mostly the host's, and any of them may be gone when the
// server reads the request. Errors of its connection never reach the process's X error
// handler (the host's: a GTK host ends at an error it did not expect; OwnXConnectionErrors.h);
// a request that fails returns its failure and changes nothing.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel::gui
{
class EmbeddedFocusWatch
{
public:
    // Watches the peer's window; nullptr without an X display or when the display refuses a
    // connection.
    static std::unique_ptr<EmbeddedFocusWatch> create (juce::ComponentPeer&);
    ~EmbeddedFocusWatch();

    // The native window watched.
    void* getWindow() const noexcept;

    struct Connection;

private:
    explicit EmbeddedFocusWatch (std::unique_ptr<Connection>);

    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedFocusWatch)
};
}
