#include "model/parameters/WriteOrder.h"

#include "model/parameters/MacroProcessorParameter.h"
#include "model/parameters/ProcessorParameterBase.h"

namespace tessel
{
namespace
{
    // Initial-exec, as the thread roles: the audio thread reads it in the setters, and the
    // plug-in is loaded at run time (a dynamic model could allocate on first use).
    thread_local const WriteOrder* loadingOrder __attribute__ ((tls_model ("initial-exec"))) = nullptr;

    std::atomic<WriteOrder*>* orderSlotOf (juce::AudioProcessorParameter* parameter)
    {
        if (auto* own = dynamic_cast<ProcessorParameterBase*> (parameter))
            return &own->writeOrder;
        if (auto* macro = dynamic_cast<MacroProcessorParameter*> (parameter))
            return &macro->writeOrder;
        return nullptr;
    }
}

WriteOrder::~WriteOrder()
{
    detach();
}

void WriteOrder::attach (const juce::Array<juce::AudioProcessorParameter*>& list)
{
    detach();
    parameters.assign (list.begin(), list.end());
    written.reset (new std::atomic<Stamp>[parameters.size()]);
    writtenValue.reset (new std::atomic<float>[parameters.size()]);
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        written[i].store (0);
        writtenValue[i].store (0.0f);
    }
    for (auto* parameter : parameters)
        if (auto* slot = orderSlotOf (parameter))
            slot->store (this, std::memory_order_release);
}

void WriteOrder::detach()
{
    for (auto* parameter : parameters)
        if (auto* slot = orderSlotOf (parameter))
            slot->store (nullptr, std::memory_order_release);
}

void WriteOrder::noteWrite (int index, float normalised) noexcept
{
    if (loadingOrder == this || ! validIndex (index))
        return;

    const auto i = static_cast<std::size_t> (index);
    const Stamp stamp = next();
    // The value first: whoever sees the stamp finds the value beside it.
    writtenValue[i].store (normalised);
    written[i].store (stamp);
}

WriteOrder::Load::Load (WriteOrder& owner, Stamp from) noexcept
    : order (owner), outermost (loadingOrder != &owner)
{
    if (! outermost)
        return;
    order.loadFrom = from != 0 ? from : order.next();
    loadingOrder = &order;
}

WriteOrder::Load::~Load()
{
    if (outermost)
        loadingOrder = nullptr;
}

bool WriteOrder::keepsWrite (int index) const noexcept
{
    return loadingOrder == this && validIndex (index) && written[static_cast<std::size_t> (index)].load() > loadFrom;
}

bool WriteOrder::standLaterWrite (int index)
{
    if (! keepsWrite (index))
        return false;

    // Whatever is written meanwhile changes the stamp: read again until a value stands
    // with the stamp it came with.
    const auto i = static_cast<std::size_t> (index);
    for (;;)
    {
        const auto stamp = written[i].load();
        parameters[i]->setValue (writtenValue[i].load());
        if (written[i].load() == stamp)
            return true;
    }
}
}
