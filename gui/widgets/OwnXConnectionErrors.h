#pragma once

// The X errors of the plug-in's own connections to the display, kept from the host.
//
// Xlib hands every error of every connection in the process to one handler, the process's,
// and in a plug-in that handler is the host's: a GTK host ends at the first error it did not
// expect, from whichever connection it came. The plug-in's connections ask about windows
// that are not its own. The framework's walks up from its window through the host's windows
// and the frame a window manager put around them (at every move or restack of a top-level
// window on the screen), and up from whichever window holds the input focus (at every focus
// change its window hears, the host's XEmbed messages included); the editor's focus watch
// asks about the windows under a click and the focused one. Any of them may be gone by the
// time the server reads the request: a window manager that quits, or closes a window, takes
// its frames down at once. The request then fails with an error about a window that is gone.
//
// So each of these connections has a handler of its own, Xlib's per-connection hook that
// turns an error from the server into the one the process's handler hears, and the hook
// drops the error: the request that failed returns its failure, which the framework reads as
// "no such window", as it does in the standalone program, whose own handler ignores every
// error. One error of the framework's connection still reaches the process's handler: a
// failed attach of shared memory, which the framework hears there through a handler it sets
// around its one check of whether the display shares memory (a display that cannot would
// otherwise be drawn to as if it could, and show nothing).
//
// Without the hook in the process's Xlib nothing changes, and the caller is told so.
//
// Message thread only.

struct _XDisplay;

namespace tessel::gui
{
// From now on, for as long as the connection lives, the errors of the framework's own
// connection stay with the plug-in. Cheap when they already do; false without an X display
// of the framework's or without the hook.
bool keepFrameworkXErrorsFromHost();

// Every error of a connection the plug-in opened itself is dropped. False without the hook:
// the connection must then not ask about windows that are not the plug-in's.
bool keepXErrorsFromHost (_XDisplay*);
}
