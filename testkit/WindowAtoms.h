#pragma once

// On a bare virtual display no window manager has created its atoms yet, and the
// framework looks those up without creating them: opening a window then hands the server
// atom 0 and the program dies of an X error. Interning them once, before the framework
// connects, lets tests and benchmarks open real windows (menus, alerts, whole editors) on a
// bare Xvfb. The connection stays open for the life of the process: a virtual server resets
// when its last client leaves, and a reset forgets every atom interned so far. A reset that
// drops the connection while it is being set up is met by connecting again.
//
// Call it first thing in main, before the framework starts; without a display it does
// nothing.

namespace tessel::testkit
{
void internWindowManagerAtoms();

// The standalone program answers X errors with a handler that ignores them (a window of
// another program can vanish between two requests that name it); other processes keep
// Xlib's default, which ends the process. Test and tool mains that open windows on a
// shared display call this first, so they meet such races as the program does.
void ignoreXErrorsAsTheProgramDoes();
}
