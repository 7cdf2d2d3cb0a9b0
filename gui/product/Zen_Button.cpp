/*
 * Binds a two-state image button to a toggling parameter and to MIDI learn. Two of the
 * constructors leave the button unbound until attachToParameter is called, while the
 * strip-and-parameter one binds at once and leaves adding the button to its owner.
 */
#include "gui/product/Zen_Button.h"

#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/SkinFrameSizes.h"

Zen_Button::Zen_Button (const juce::String& imagePath)
    : tessel::gui::ImageButton (tessel::ArchiveImageSource::shared().getImage (imagePath)),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
{
    setStandIn ({ tessel::skin::frameSizeOf (imagePath), {}, {}, {} });
}

Zen_Button::Zen_Button (const juce::Image& strip, const juce::String& identifier,
                        juce::AudioProcessorValueTreeState& parameters)
    : tessel::gui::ImageButton (strip),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
{
    attachToParameter (nullptr, parameters, identifier);
}

Zen_Button::Zen_Button (const juce::Image& down, const juce::Image& normal)
    : tessel::gui::ImageButton (down, normal),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
{
}

Zen_Button::~Zen_Button()
{
    // The attachment was given a reference to this button, so it is released while the button is
    // still whole.
    attachment.reset();
}

void Zen_Button::attachToParameter (juce::Component* parent, juce::AudioProcessorValueTreeState& parameters,
                                    const juce::String& identifier)
{
    setClickingTogglesState (true);
    if (parent != nullptr)
        parent->addAndMakeVisible (this);
    setName (identifier);
    parameterID = identifier;
    // The old binding goes first, so an identifier that names no parameter leaves the button
    // unbound instead of still driving the earlier parameter.
    attachment.reset();
    if (auto* parameter = parameters.getParameter (identifier))
        attachment = std::make_unique<Zen_ButtonAttachment> (parameter, *this, parameters.undoManager);
    // The controller mapping is looked up by identifier, so it has to be read again on each
    // binding.
    if (manager != nullptr)
        mappedController = manager->getMappedCC (identifier);
}

void Zen_Button::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    tessel::gui::ImageButton::paintButton (g, highlighted, down);
    // Drawn after the image so that the learn overlay lies on top.
    if (isLearning())
        paintOverlay (g, getLocalBounds().toFloat(), (float) getHeight());
}
