/*
 * Reads the mapping children of a tree and packs their parameters into one flat array with a start
 * offset per controller, so that looking up a controller takes two offset reads and no search.
 */
#include "model/midicc/ControllerMap.h"

#include "model/settings/SettingsIds.h"

namespace tessel
{
int ControllerMap::controllerOf (const juce::var& cc) noexcept
{
    if (cc.isVoid())
        return -1;

    // Compared as a number first: converting a NaN or a huge number to int is undefined.
    const auto number = static_cast<double> (cc);
    // NaN fails both comparisons and gives -1; a fraction is cut off, so 12.7 gives 12.
    return number >= 0.0 && number < numControllers ? static_cast<int> (number) : -1;
}

std::shared_ptr<const ControllerMap> ControllerMap::build (const juce::ValueTree& state,
                                                           juce::AudioProcessorValueTreeState& parameterTree)
{
    struct Mapping
    {
        int controller;
        juce::RangedAudioParameter* parameter;
    };

    std::vector<Mapping> mappings;
    for (const auto& child : state)
    {
        const int controller = controllerOf (child.getProperty (settings::ids::ccController));
        auto* parameter = parameterTree.getParameter (child.getProperty (settings::ids::id).toString());
        if (parameter != nullptr && controller >= 0)
            mappings.push_back ({ controller, parameter });
    }

    auto map = std::make_shared<ControllerMap>();
    std::array<std::uint32_t, numControllers> counts {};
    for (const auto& m : mappings)
        ++counts[(size_t) m.controller];

    // Running sums turn counts into start offsets. With mappings 7 to A, 1 to B and 7 to C,
    // first[1] is 0, first[2] to first[7] are 1 and first[8] is 3.
    for (int c = 0; c < numControllers; ++c)
        map->first[(size_t) c + 1] = map->first[(size_t) c] + counts[(size_t) c];

    map->targets.resize (mappings.size());
    // A copy serves as write positions, so the offsets in the map stay intact. In the example the
    // targets become B, A, C: children of one controller keep their order.
    auto next = map->first;
    for (const auto& m : mappings)
        map->targets[next[(size_t) m.controller]++] = m.parameter;

    return map;
}
}
