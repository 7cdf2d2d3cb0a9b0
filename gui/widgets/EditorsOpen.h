#pragma once

// What the interface keeps going while an editor of it is open in this process, and stops
// when the last one closes: the decoded images that no control holds any more are let go
// (gui/skin/DecodedImageCache.h), and the framework's drag auto-repeat (a timer of the
// framework's that a text field, a list or a combo box starts at every press, and that
// stops itself at its first tick after the button is up) is stopped.
//
// Why at the last editor: a plug-in's framework is shut down when the host releases the
// last instance, on the host's thread and after the framework's own message thread has
// stopped; a host may do that at once after closing the editor, and a timer of the
// framework's that still ran then would be destroyed while running, off the message thread.
//
// Each editor holds one for its life, declared before its controls so that it goes after
// them. Message thread only.

namespace tessel::gui
{
class EditorsOpen
{
public:
    EditorsOpen();
    ~EditorsOpen();

    EditorsOpen (const EditorsOpen&) = delete;
    EditorsOpen& operator= (const EditorsOpen&) = delete;
};
}
