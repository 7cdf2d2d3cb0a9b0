/*
 * Adds reverb to a stereo block and feeds presets to the host parameters. process keeps a copy of
 * the input in dry, lets the core fill wet, and sums the two into the outputs. prepare has to size
 * both buffers first; until then they hold no samples and process returns at once. setSampleRate
 * and prepare both end in reset, so no old tail survives a change of rate or block size.
 */
#include "effects/reverb/ReverbEngine.h"

#include "effects/reverb/ReverbPresets.h"
#include "model/settings/SettingsIds.h"

ReverbEngine::ReverbEngine (tessel::ParameterAccess& parameterAccess, float rate)
    : parameters (parameterAccess)
{
    core.setSampleRate (rate);

    // A text that fails to parse leaves its tree invalid; loadPreset then finds no children in it
    // and changes nothing.
    for (int i = 0; i < tessel::ReverbPresets::count; ++i)
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (tessel::ReverbPresets::text (i))))
            presets[static_cast<size_t> (i)] = juce::ValueTree::fromXml (*xml);
}

void ReverbEngine::setSampleRate (float rate)
{
    core.setSampleRate (rate);
    reset();
}

void ReverbEngine::prepare (int maxSamples)
{
    if (maxSamples >= 1)
        core.prepare (maxSamples);
    dry.setSize (2, maxSamples);
    wet.setSize (2, maxSamples);
    dry.clear();
    wet.clear();
    reset();
}

void ReverbEngine::reset() noexcept
{
    core.reset();
}

void ReverbEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) noexcept
{
    // Nothing beyond the prepared buffers is touched; the input then passes unchanged.
    if (n <= 0 || n > dry.getNumSamples() || n > core.getMaxBlock())
        return;

    float* dryLeft = dry.getWritePointer (0);
    float* dryRight = dry.getWritePointer (1);
    float* wetLeft = wet.getWritePointer (0);
    float* wetRight = wet.getWritePointer (1);
    // The copy is taken before anything is written, so the outputs may be the input buffers
    // themselves.
    std::copy (inLeft, inLeft + n, dryLeft);
    std::copy (inRight, inRight + n, dryRight);

    core.process (inLeft, inRight, predelay, size, decay, modFreq, modDepth, damping, wetLeft, wetRight, n);

    for (int i = 0; i < n; ++i)
    {
        // The dry signal stays at full level whatever the mix; a mix of 0.3 adds 0.3 times the wet
        // signal on top.
        outLeft[i] = wetLeft[i] * mix + dryLeft[i];
        outRight[i] = wetRight[i] * mix + dryRight[i];
    }
}

void ReverbEngine::loadPreset (int index)
{
    if (index < 0 || index >= tessel::ReverbPresets::count)
        return;

    for (const auto& child : presets[static_cast<size_t> (index)])
    {
        // The presets store their values as the parameter tree does.
        namespace ids = tessel::settings::ids;
        if (! child.hasType (ids::param))
            continue;
        const auto value = static_cast<float> (static_cast<double> (child.getProperty (ids::value)));
        parameters.setValueNotifyingHost (child.getProperty (ids::id).toString(), value);
    }
}
