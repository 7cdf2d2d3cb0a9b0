#pragma once

// Telling a parameter's listeners (the host among them) its value when it did not arrive
// through the host-facing setter: the outcome of a patch load, a mode that changed what
// the value shows, a macro whose mappings changed.
//
// A patch load moves every parameter at least twice (to its default, then to the patch's
// value), and some parameters switch others' modes on the way. The loader tells the
// engine each step itself. Everyone else, the host first of all, hears only the outcome:
// each parameter once, with its final value, inside a change gesture (begin, value, end),
// the form in which hosts take an edit that comes from the plug-in. A host that records
// it, or hands it back to the plug-in with its next block, never sees a value the patch
// does not have.
//
// While a load is under way (a Hold lives on the loading thread), the announcements that
// parameters make of themselves are left out; the outermost hold's owner announces the
// outcome of every parameter when it is done.
//
// Threads: the thread that loads (the message thread, or a host's thread while it holds
// the message thread). Holds and the announcement in progress belong to the calling
// thread, so a load never silences another thread, and an audio thread sees neither. The
// host hears them through the instance's HostLink (on the plug-in's own message thread,
// later and on the host's terms).

#include <juce_audio_processors/juce_audio_processors.h>

namespace tessel::ParameterAnnouncements
{
class Hold
{
public:
    Hold() noexcept;
    ~Hold();

    // No other hold encloses this one: its owner announces the outcome.
    bool isOutermost() const noexcept { return outermost; }

    Hold (const Hold&) = delete;
    Hold& operator= (const Hold&) = delete;

private:
    const bool outermost;
};

// Whether a hold lives on the calling thread.
bool isHeld() noexcept;

// A parameter's own announcement: what its value shows changed, the value did not. Its
// listeners and the host hear its present value now, unless a hold lives on this thread.
void announce (juce::AudioProcessorParameter& parameter);

// Whether the calling thread is telling a parameter's own announcement (what its value
// shows changed): the host hears it although the value is one it was told.
bool isAnnouncingShownChange() noexcept;

// The outcome of a load for one parameter: a gesture around its present value, told to
// every listener and the host.
void announceOutcome (juce::AudioProcessorParameter& parameter);

// Whether the calling thread is announcing the outcome for the parameter at this index of
// its processor: a listener that followed the load step by step (the engine) has it.
bool isAnnouncingOutcome (int parameterIndex) noexcept;
}
