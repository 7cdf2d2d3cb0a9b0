#pragma once

// WriteOrder: which came last, a value set on a parameter or the patch load that would set
// it again.
//
// A patch load runs on the message thread some time after what asked for it (a program
// change in a block, the host's program parameter): meanwhile a mapped controller, the
// host's automation or its edit controller, or the editor may set a parameter. What came
// after the load's request stands over the patch; what came before it is replaced. The
// order is kept as stamps of one clock per instance:
//  - every value a parameter takes from anyone but a load is stamped as it is taken
//    (noteWrite, from the parameter's own setter), with the value;
//  - what asks for a load takes a stamp where it stands in that order: a program change in
//    a block takes the stamp its block starts with, after the host's input to that block
//    and before the block's own MIDI. A host hands a block its controllers without their
//    order within the block (the framework's host sends one as a parameter change at the
//    block's start), so every controller of the change's block counts as after it;
//  - a load goes by the stamp of what asked for it, or by a fresh one taken as it starts;
//    it leaves alone every parameter written after that stamp (keepsWrite), and a write
//    that lands while the load sets the same parameter is put back (standLaterWrite).
//
// The writer stamps before it stores the value, and publishes the value before the stamp:
// a load that stored its value after a write's stamp sees the stamp and puts the written
// value back; one that stored before it is overwritten by the write's own store.
//
// Threads: stamps on any thread, lock- and allocation-free (the audio thread stamps its
// blocks and the values it sets). A load belongs to the thread that runs it (the
// message thread, or a host's thread holding it); loads of one instance never overlap.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessel
{
class WriteOrder
{
public:
    using Stamp = std::uint64_t;   // 0: never written

    WriteOrder() = default;
    ~WriteOrder();

    // Construction: the processor's parameters by their index; the instrument's own
    // parameters and the macros stamp what they take from then on.
    void attach (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    void detach();

    // Any thread: a stamp later than every one given before.
    Stamp next() noexcept { return clock.fetch_add (1) + 1; }

    // A parameter's setter, just before it stores a value it takes (any thread). Nothing
    // while a load runs on the calling thread: that value is the load's.
    void noteWrite (int parameterIndex, float normalised) noexcept;

    // A patch load (or a host's state restore) on the calling thread. `from` is the stamp
    // of what asked for it; 0 takes a fresh one now. A load inside another goes by the
    // outer one's stamp.
    class Load
    {
    public:
        Load (WriteOrder& order, Stamp from) noexcept;
        ~Load();

        Load (const Load&) = delete;
        Load& operator= (const Load&) = delete;

    private:
        WriteOrder& order;
        const bool outermost;
    };

    // Inside a load: whether the parameter was set after the load's stamp, so the load
    // leaves it as it is.
    bool keepsWrite (int parameterIndex) const noexcept;
    // Inside a load, right after it set the parameter: a write after the load's stamp that
    // landed meanwhile is put back over the load's value, through the parameter's setter.
    // True when it was.
    bool standLaterWrite (int parameterIndex);

private:
    bool validIndex (int index) const noexcept { return index >= 0 && static_cast<std::size_t> (index) < parameters.size(); }

    std::atomic<Stamp> clock { 0 };
    std::vector<juce::AudioProcessorParameter*> parameters;
    // Per parameter: the stamp of the last write, and its value.
    std::unique_ptr<std::atomic<Stamp>[]> written;
    std::unique_ptr<std::atomic<float>[]> writtenValue;
    // The running load's stamp (its thread's).
    Stamp loadFrom = 0;

    JUCE_DECLARE_NON_COPYABLE (WriteOrder)
};
}
