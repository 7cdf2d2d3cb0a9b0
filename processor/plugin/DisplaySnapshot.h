#pragma once

// The live engine state the interface shows, taken by the audio thread once per host
// block and read by GUI timers as the newest immutable copy. Interface code reads this,
// never the engine's own fields.
//
// Threads: the processor's block path publishes (no allocation, no lock, no wait); one
// reader thread, the message thread, reads through DisplaySnapshotReader.

#include "model/RealtimeHandoff.h"

#include <array>
#include <cstdint>

namespace tessel
{
struct DisplaySnapshot
{
    // Host blocks processed when it was taken; 0 before the first block.
    std::uint64_t block = 0;
    // LFO 1 and LFO 2: the current table position, 0..255 (the table editor's marker
    // stands at position / 256 of the table).
    std::array<int, 2> lfoTablePosition {};
};

using DisplaySnapshotFeed = LatestValue<DisplaySnapshot>;

// The message thread's view of a feed. A reader over no feed (a bare test context) always
// gives the default snapshot.
class DisplaySnapshotReader
{
public:
    DisplaySnapshotReader() = default;
    explicit DisplaySnapshotReader (DisplaySnapshotFeed& feed) noexcept : source (&feed) {}

    // The newest snapshot; the one of the last call again when no block ran since. Valid
    // until the next call on the message thread.
    const DisplaySnapshot& latest() noexcept
    {
        if (source == nullptr)
            return none;
        source->take();
        return source->current();
    }

private:
    DisplaySnapshotFeed* source = nullptr;
    DisplaySnapshot none;
};
}
