#pragma once

// What a host hears of a processor's parameters: the edits and change gestures that reach
// a listener of the processor, which is how the framework's plug-in wrappers hear them
// (and how a host of the built plug-in hears what the plug-in tells it). Parameters are
// named by their index in the processor's list.

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

namespace tessel::test
{
class HostEdits : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind { begin, edit, end };
        Kind kind;
        int index;
        float value;
    };

    explicit HostEdits (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEdits() override { processor.removeListener (this); }

    std::vector<Event> events() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return heard;
    }

    // The values the host was given for one parameter, in order.
    std::vector<float> editsOf (int index) const
    {
        std::vector<float> values;
        for (const auto& e : events())
            if (e.index == index && e.kind == Event::edit)
                values.push_back (e.value);
        return values;
    }

    // Whether every edit of the parameter came inside a gesture of its own.
    bool editsAreInGestures (int index) const
    {
        bool open = false;
        for (const auto& e : events())
        {
            if (e.index != index)
                continue;
            if (e.kind == Event::edit && ! open)
                return false;
            open = e.kind == Event::begin ? true : (e.kind == Event::end ? false : open);
        }
        return ! open;
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add ({ Event::edit, index, value }); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ Event::begin, index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ Event::end, index, 0.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    void add (const Event& e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        heard.push_back (e);
    }

    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::vector<Event> heard;
};
}
