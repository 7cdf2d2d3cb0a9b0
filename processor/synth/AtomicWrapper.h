#pragma once

// A value that a juce::CachedValue keeps in step with a tree on the message thread and
// that the audio thread reads without a data race: juce::CachedValue<AtomicWrapper<T>>.

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace tessel
{
template <typename Type>
class AtomicWrapper
{
public:
    AtomicWrapper() = default;

    // From a juce::var or anything else that converts to Type.
    template <typename Other>
    AtomicWrapper (const Other& other) noexcept : value (static_cast<Type> (other)) {}

    AtomicWrapper (const AtomicWrapper& other) noexcept : value (other.value.load()) {}

    AtomicWrapper& operator= (const AtomicWrapper& other) noexcept
    {
        value.store (other.value.load());
        return *this;
    }

    bool operator== (const AtomicWrapper& other) const noexcept { return value.load() == other.value.load(); }
    bool operator!= (const AtomicWrapper& other) const noexcept { return ! (*this == other); }

    operator juce::var() const noexcept { return value.load(); }
    operator Type() const noexcept { return value.load(); }

private:
    std::atomic<Type> value { Type() };
};
}
