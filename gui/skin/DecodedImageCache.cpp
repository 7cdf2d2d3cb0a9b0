#include "gui/skin/DecodedImageCache.h"

#include <juce_events/juce_events.h>

#include <map>

namespace tessel
{
namespace
{
// Made on first use and deleted with the framework's other shared objects when it shuts
// down (before static objects go, the framework's count of live images among them).
struct Store : private juce::DeletedAtShutdown
{
    static Store& get()
    {
        if (instance == nullptr)
            instance = new Store();
        return *instance;
    }

    ~Store() override { instance = nullptr; }

    std::map<juce::int64, juce::Image> byKey;
    std::map<const void*, juce::Image> byAddress;   // decoded from memory

private:
    Store() = default;
    static inline Store* instance = nullptr;
};

template <typename Map>
void releaseUnusedIn (Map& images)
{
    for (auto it = images.begin(); it != images.end();)
    {
        // The cache's own copy is the one reference left.
        if (it->second.getReferenceCount() <= 1)
            it = images.erase (it);
        else
            ++it;
    }
}
}

juce::Image DecodedImageCache::find (juce::int64 key)
{
    const auto& images = Store::get().byKey;
    const auto found = images.find (key);
    return found != images.end() ? found->second : juce::Image();
}

void DecodedImageCache::add (const juce::Image& image, juce::int64 key)
{
    if (image.isValid())
        Store::get().byKey[key] = image;
}

juce::Image DecodedImageCache::fromMemory (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    auto& images = Store::get().byAddress;
    if (const auto found = images.find (data); found != images.end())
        return found->second;
    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    if (image.isValid())
        images[data] = image;
    return image;
}

void DecodedImageCache::releaseUnused()
{
    auto& store = Store::get();
    releaseUnusedIn (store.byKey);
    releaseUnusedIn (store.byAddress);
}

int DecodedImageCache::size()
{
    const auto& store = Store::get();
    return (int) (store.byKey.size() + store.byAddress.size());
}
}
