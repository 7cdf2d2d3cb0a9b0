/*
 * Builds four rotary knobs with captions, ties them to the plug-in's parameters and labels them
 * from the selected patch. The constructor makes the knobs and starts listening to the library;
 * attachParameters() has to run before a knob can move a parameter, and a selection reaches the
 * captions through patchSelectionChanged(). A knob, its parameter and its label are matched by
 * counting from 1 in deque order.
 */
#include "browser/panels/MacroSection.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
juce::String MacroSection::MacroKnob::Slider::getTooltip()
{
    // Without a parameter the slider's own tooltip applies, which attachParameters() leaves empty.
    return tooltipSource != nullptr ? tooltipSource->getCurrentValueAsText() : juce::Slider::getTooltip();
}

MacroSection::MacroSection (MDL_Manager* libraryToUse) : library (libraryToUse)
{
    if (library != nullptr)
        library->addListener (this);

    for (int i = 1; i <= 4; ++i)
    {
        // The deque builds each knob in place and does not move it later, which matters because
        // JUCE components can be neither copied nor moved.
        auto& knob = knobs.emplace_back();
        addAndMakeVisible (knob);
        knob.setName ("Macro" + juce::String (i));
        knob.setComponentID (juce::String (i));
        knob.setRange (0.0, 1.0, 0.0);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        addAndMakeVisible (knob.caption);
        knob.caption.setText ("MACRO " + juce::String (i), juce::dontSendNotification);
        knob.caption.setJustificationType (juce::Justification::centred);
        knob.caption.setComponentID (juce::String (i));
    }
}

MacroSection::~MacroSection()
{
    if (library != nullptr)
        library->removeListener (this);
}

void MacroSection::attachParameters (juce::AudioProcessorValueTreeState& parameters)
{
    int i = 1;
    for (auto& knob : knobs)
    {
        // The old attachment goes first, so that two never drive the knob at once, and a missing
        // parameter leaves the knob unattached. The parameters are not owned and must outlive the
        // attachments.
        knob.attachment.reset();
        auto* parameter = parameters.getParameter ("macro" + juce::String (i++));
        if (parameter != nullptr)
            knob.attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, knob, parameters.undoManager);
        knob.setTooltip ({});
        knob.tooltipSource = parameter;
    }
}

void MacroSection::showMacroNames (const juce::ValueTree& entry)
{
    int i = 1;
    for (auto& knob : knobs)
    {
        const auto text = entry[numberedId (ids::macroLabelPrefix, i)].toString();
        knob.caption.setText (text.isEmpty() ? "Macro " + juce::String (i) : text, juce::dontSendNotification);
        ++i;
    }
}

void MacroSection::patchSelectionChanged (juce::ValueTree entry)
{
    if (MDL_Manager::isSelection (library, entry))
        showMacroNames (entry);
}

void MacroSection::updateFonts()
{
    if (browserLookAndFeel == nullptr)
        return;
    for (auto& knob : knobs)
    {
        knob.caption.setFont (browserLookAndFeel->getHeaderFont());
        knob.caption.setColour (juce::Label::textColourId, browserLookAndFeel->getTextColour());
    }
}

void MacroSection::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));
}

void MacroSection::resized()
{
    const int W = getWidth(), H = getHeight();
    const int n = static_cast<int> (knobs.size());
    const int size = juce::roundToInt (0.8 * H), captionHeight = juce::roundToInt (0.2 * H);
    const int unit = juce::roundToInt (W * 0.125);
    const int y = juce::roundToInt (0.4 * H), captionY = juce::roundToInt (0.875 * H);
    int i = 0;
    for (auto& knob : knobs)
    {
        // With four knobs the factor is 2 * i + 1, so the centres lie at the odd eighths of the
        // width: at 400 wide the unit is 50 and they are 51, 151, 251 and 351.
        const int centreX = (2 * i - 2 * n + 9) * unit + 1;
        knob.setBounds (juce::Rectangle<int> (size, size).withCentre ({ centreX, y }));
        knob.caption.setBounds (juce::Rectangle<int> (size, captionHeight).withCentre ({ centreX, captionY }));
        ++i;
    }
}
}
