#include "patches/manager/ProgramChangeProcessor.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
namespace
{
    const juce::String emptySlot { "Empty" };
}

ProgramChangeProcessor::ProgramChangeProcessor (std::shared_ptr<juce::ValueTree> state)
    : browserState (std::move (state))
{
    if (browserState != nullptr)
        browserState->addListener (this);
    rebuildAssignedMask();
}

ProgramChangeProcessor::~ProgramChangeProcessor()
{
    cancelMessageThreadWork();
    if (browserState != nullptr)
        browserState->removeListener (this);
}

void ProgramChangeProcessor::rebuildAssignedMask()
{
    std::uint64_t bits[2] {};
    if (browserState != nullptr)
    {
        const auto slots = browserState->getChildWithName (ids::progChangeSlots);
        const int count = juce::jmin (slots.getNumChildren(), numPrograms);
        for (int program = 0; program < count; ++program)
            if (slots.getChild (program)[ids::assignedPatch].toString() != emptySlot)
                bits[program / 64] |= std::uint64_t { 1 } << (program % 64);
    }

    assigned[0].store (bits[0], std::memory_order_release);
    assigned[1].store (bits[1], std::memory_order_release);
}

bool ProgramChangeProcessor::isAssigned (int program) const noexcept
{
    if (! juce::isPositiveAndBelow (program, numPrograms))
        return false;
    return (assigned[program / 64].load (std::memory_order_acquire) >> (program % 64)) & 1u;
}

void ProgramChangeProcessor::processMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 2 || (event.data[0] & 0xF0) != 0xC0)
            continue;

        const int program = event.data[1] & 0x7F;
        lastProgram.store (program, std::memory_order_release);
        if (isAssigned (program))
            requestMessageThreadWork();
    }
}

void ProgramChangeProcessor::handleAsyncUpdate()
{
    const int program = lastProgram.load (std::memory_order_acquire);
    const auto slots = browserState != nullptr ? browserState->getChildWithName (ids::progChangeSlots) : juce::ValueTree();
    currentSlot = juce::isPositiveAndBelow (program, slots.getNumChildren()) ? slots.getChild (program) : juce::ValueTree();

    if (loadCallback)
        loadCallback (currentSlot[ids::path].toString());
}

// Any change below the browser state may touch the slots; rebuilding 128 bits is cheap.
void ProgramChangeProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ids::assignedPatch)
        rebuildAssignedMask();
}

void ProgramChangeProcessor::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { rebuildAssignedMask(); }
void ProgramChangeProcessor::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { rebuildAssignedMask(); }
void ProgramChangeProcessor::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { rebuildAssignedMask(); }
void ProgramChangeProcessor::valueTreeRedirected (juce::ValueTree&) { rebuildAssignedMask(); }
}
