#pragma once

// The mix-in of every control that shows a value tip (see TooltipHandler.h): the knobs and
// the browser's macro knob. The owning control fills the fields; the handler reads them.
//
// A client shows either a host parameter's value (with its unit) or, without a parameter,
// one property of a value tree. A client with neither is not valid and is never shown.
// Message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tessel::gui
{
class TooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tooltipClientBeingDestroyed (TooltipClient&) = 0;
        // The client now shows another parameter (it was registered under previousKey).
        virtual void tooltipClientKeyChanged (TooltipClient&, const juce::String& previousKey) { juce::ignoreUnused (previousKey); }
    };

    TooltipClient() = default;
    virtual ~TooltipClient();

    // Where the tip's top-left corner goes, in the component's coordinates: 40 pixels right
    // of and below the component's centre.
    virtual juce::Point<int> getTooltipPosition();
    // The parameter's text for its value (at most 6 characters) followed by its unit; or the
    // tree's property, through valueToText when that is set.
    virtual juce::String getTooltipText();
    // A typed value: to the parameter (the host hears it), or parsed as a number into the
    // tree's property (without undo).
    virtual void setValueFromText (const juce::String& text);

    // Shows another parameter from now on; listeners hear the key change.
    void setTooltipParameter (juce::RangedAudioParameter*);

    bool isValid() const noexcept { return parameter != nullptr || tree.isValid(); }
    // The key the client registers under: the parameter's identifier, else clientId.
    juce::String getTooltipKey() const;

    void addListener (Listener*);
    // Safe while the listeners are being told: a listener removed then is skipped.
    void removeListener (Listener*);

    juce::Component* component = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Identifier propertyKey;
    juce::ValueTree tree;
    juce::String clientId;
    std::function<juce::String (double)> valueToText;

private:
    juce::Array<Listener*> listeners;
};
}
