#include "model/midicc/ControllerMap.h"

#include "model/settings/SettingsIds.h"

namespace tessel
{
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
        const auto& cc = child.getProperty (settings::ids::ccController);
        if (cc.isVoid())
            continue;

        const int controller = (int) cc;
        auto* parameter = parameterTree.getParameter (child.getProperty (settings::ids::id).toString());
        if (parameter != nullptr && juce::isPositiveAndBelow (controller, numControllers))
            mappings.push_back ({ controller, parameter });
    }

    auto map = std::make_shared<ControllerMap>();
    std::array<std::uint32_t, numControllers> counts {};
    for (const auto& m : mappings)
        ++counts[(size_t) m.controller];

    for (int c = 0; c < numControllers; ++c)
        map->first[(size_t) c + 1] = map->first[(size_t) c] + counts[(size_t) c];

    map->targets.resize (mappings.size());
    auto next = map->first;
    for (const auto& m : mappings)
        map->targets[next[(size_t) m.controller]++] = m.parameter;

    return map;
}
}
