/*
 * Draws a slider of whole-number positions, either as one frame cut from a vertical strip or as
 * text captions when no usable strip was given. Both constructors settle positions and range
 * before calling setUpStrip, because the frame height is the strip's height divided by the
 * position count. On each paint the slider's value goes through range to a 0 to 1 proportion and
 * from there to a frame index. The same index picks the lit caption, and the MIDI learn overlay is
 * drawn last, over either form.
 */
#include "gui/product/Zen_Switch.h"

#include "gui/product/ControlFrames.h"
#include "gui/widgets/Fallback.h"

namespace
{
const juce::Colour background (0xff2b2929), currentColour (0xff48f0ef), otherColour (0xfff5f5dc);
}

Zen_Switch::Zen_Switch (const juce::Image& image, const juce::String& parameterID,
                        juce::AudioProcessorValueTreeState& parameters)
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this))
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setSliderSnapsToMousePosition (true);
    setName (parameterID);
    if (auto* parameter = parameters.getParameter (parameterID))
    {
        // Both ends of the range count as positions, so a range of 0 to 3 gives 3 - 0 + 1 = 4. The
        // floor of 1 keeps setUpStrip from dividing by zero.
        range = parameter->getNormalisableRange();
        positions = std::max (1, (int) (range.end - range.start) + 1);
        attachment = std::make_unique<tessel::gui::SliderAttachment> (parameter, *this, parameters.undoManager);
    }
    else
    {
        // Unbound: an inert switch of two positions.
        range = { 0.0f, 1.0f, 1.0f };
        setEnabled (false);
    }
    setUpStrip (image);
}

Zen_Switch::Zen_Switch (const juce::Image& image, int positionCount)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
      MidiMappable_GUI_Base (static_cast<juce::Component&> (*this)),
      positions (std::max (1, positionCount))
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setSliderSnapsToMousePosition (true);
    // The slider keeps its own limits through setRange, while getCurrentFrame and the captions
    // read this member, so the two must describe the same values.
    range = { 0.0f, (float) (positions - 1), 1.0f };
    setRange (0.0, positions - 1, 1.0);
    setUpStrip (image);
}

Zen_Switch::~Zen_Switch()
{
    // The attachment was given this slider, so it goes first; left to member order, it would
    // outlive range and strip, which are declared after it.
    attachment.reset();
}

void Zen_Switch::setUpStrip (const juce::Image& image)
{
    strip = image;
    frameWidth = strip.getWidth();
    // Whole-number division: a 130 pixel strip with 4 positions gives frames of 32 pixels and
    // leaves the last 2 rows undrawn. A null image gives 0, which sends paint to the captions.
    frameHeight = strip.getHeight() / positions;
}

int Zen_Switch::getCurrentFrame() const
{
    return tessel::gui::frames::switchFrame (range.convertTo0to1 ((float) getValue()), positions);
}

void Zen_Switch::paint (juce::Graphics& g)
{
    if (strip.isValid() && frameHeight > 0)
        g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, getCurrentFrame() * frameHeight, frameWidth, frameHeight);
    else
        paintWithoutStrip (g);

    if (isLearning())
        paintOverlay (g, getLocalBounds().toFloat(), (float) getHeight());
}

void Zen_Switch::paintWithoutStrip (juce::Graphics& g)
{
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    // A copy, so the generated and upper-cased captions never end up in itemNames. If itemNames is
    // shorter than the position count, the missing captions read as empty strings.
    auto names = itemNames;
    if (names.isEmpty())   // the texts the attachment gave the switch (its parameter's), else numbers
        for (int i = 0; i < positions; ++i)
            names.add (getTextFromValue (range.start + (float) i).trim());
    for (auto& name : names)
        name = name.toUpperCase();

    // The positions side by side, each caption whole in its own column with a gap between
    // columns, when they fit at a readable size; in a switch too small for that, the
    // current position's caption alone across the whole switch (a click still moves
    // between positions). Never a cut or overlapping caption.
    const int current = getCurrentFrame();
    const auto fitted = [] (const juce::StringArray& captions, float width, float largestHeight)
    { return tessel::gui::fallback::fittedToWidest (juce::Font (largestHeight, juce::Font::bold), captions, width); };
    const float height = (float) getHeight(), gap = 2.0f;
    const float columnWidth = (float) getWidth() / (float) positions - 2.0f * gap;
    const auto sideBySide = fitted (names, columnWidth, 0.6f * height);
    // At height 20 the captions start at 12 pixels and may shrink to 7; at height 10 they start at
    // 6, already below the minimum, and may not shrink.
    if (sideBySide.getHeight() >= std::min (0.6f * height, minimumCaptionHeight) || positions == 1)
    {
        g.setFont (sideBySide);
        for (int i = 0; i < positions; ++i)
        {
            // Edges are computed from the full width, so rounding does not add up: 100 pixels in 3
            // columns gives 0-33, 33-66 and 66-100.
            const int left = getWidth() * i / positions, right = getWidth() * (i + 1) / positions;
            g.setColour (i == current ? currentColour : otherColour);
            g.drawText (names[i], juce::Rectangle<float> ((float) left + gap, 0.0f, (float) (right - left) - 2.0f * gap, height),
                        juce::Justification::centred, false);
        }
        return;
    }

    g.setFont (fitted ({ names[current] }, (float) getWidth() - 2.0f * gap, 0.75f * height));
    g.setColour (currentColour);
    g.drawText (names[current], getLocalBounds().toFloat().reduced (gap, 0.0f), juce::Justification::centred, false);
}
