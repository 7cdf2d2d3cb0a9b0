/*
 * Draws a parameter's value as one frame of a knob strip, with the macro corona and the MIDI learn
 * overlay on top, and keeps the knob tied to its parameter and to four macros. The macro listeners
 * feed assignment and amount into the knob, and the look-and-feel reads that state back when
 * painting. Binding has a fixed order: the name is set first because the macro listeners filter by
 * it, then the parameter is set, then the attachment is made from it.
 */
#include "gui/product/Zen_Knob.h"

#include "gui/attachments/Zen_Attachments.h"
#include "gui/fonts/FontLookup.h"
#include "gui/product/ControlFrames.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/widgets/Fallback.h"
#include "model/parameters/MacroProcessorParameter.h"

namespace
{
const juce::Colour coronaColour (0xff48f0ef);

juce::ValueTree mappingsOf (juce::AudioProcessorValueTreeState* parameters, const juce::String& macroID)
{
    // An invalid tree is returned when there is no parameter tree or the identifier does not name
    // a macro parameter; the cast also copes with a null parameter.
    if (parameters != nullptr)
        if (auto* macro = dynamic_cast<tessel::MacroProcessorParameter*> (parameters->getParameter (macroID)))
            return macro->getMappings();
    return {};
}
}

Zen_Knob::LF::LF()
{
    auto& skin = tessel::ArchiveImageSource::shared();
    knobStrip = skin.getImage ("3D/knobs/zentrova3_knob_v4.png");
    pointerStrip = skin.getImage ("3D/knobs/knob_pointer.png");
    frameWidth = knobStrip.getWidth();
    // Without a strip the frame height is 0, which sends drawRotarySlider to its vector form.
    frameHeight = knobStrip.getHeight() / frameCount;
    tessel::gui::installFontLookup();   // the framework base took the typeface lookup back
}

void Zen_Knob::LF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion, float,
                                     float, juce::Slider& slider)
{
    namespace frames = tessel::gui::frames;
    const float p = frames::knobPosition (proportion, stripInset);
    // The pointer strip uses this same frame number, so knob and pointer turn together.
    const int frame = frames::knobFrame (proportion, stripInset);
    auto* knob = dynamic_cast<tessel::gui::Slider*> (&slider);

    // The pointer marks a macro-assigned knob while coronas are visible and is hidden while the
    // knob blinks. A drop highlight shows it even on a knob with no macro.
    const bool showPointer = knob != nullptr
                             && ((knob->isAssignedToAnyMacro() && knob->isCoronaVisible() && ! knob->isBlinking())
                                 || knob->isDropHighlighted());
    const auto whole = slider.getLocalBounds();

    if (knobStrip.isValid() && frameHeight > 0)
    {
        // The frame is stretched over the whole component, not over the x, y, width and height
        // passed in.
        g.drawImage (knobStrip, 0, 0, whole.getWidth(), whole.getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
        if (showPointer && pointerStrip.isValid())
            g.drawImage (pointerStrip, 0, 0, whole.getWidth(), whole.getHeight(), 0, frame * frameHeight,
                         pointerStrip.getWidth(), pointerStrip.getHeight() / frameCount);
    }
    else
    {
        // Where the strip's knob would be: centred 33 below the top, inside the corona.
        const float side = std::min ({ (float) whole.getWidth(), (float) whole.getHeight(), 66.0f });
        const auto area = juce::Rectangle<float> (side, side)
                              .withCentre ({ (float) whole.getWidth() * 0.5f, std::min (33.0f, (float) whole.getHeight() * 0.5f) });
        tessel::gui::fallback::drawKnob (g, area, p);
        if (showPointer)
        {
            g.setColour (coronaColour.withAlpha (0.8f));
            g.drawEllipse (area.reduced (side * 0.3f), 2.0f);
        }
    }

    if (knob != nullptr && knob->isCoronaVisible() && knob->getTotalMacroAmount() != 0.0f)
    {
        auto corona = frames::knobCorona (width, p, knob->getTotalMacroAmount(), arcInset);
        // The corona is worked out from the width alone, so its centre is moved by the slider
        // area's origin.
        corona.centre += juce::Point<float> ((float) x, (float) y);
        // Both radii are replaced to suit the fixed centre 33 below the top: with y at 0 and an
        // arc inset of 6, the ring runs from 22 to 27.
        corona.outerRadius = (float) y + 33.0f - (float) arcInset;
        corona.innerRadius = corona.outerRadius - 5.0f;
        g.setColour (coronaColour);
        g.fillPath (frames::coronaPath (corona));
    }

    if (knob != nullptr && knob->isLearning())
    {
        const float w = (float) whole.getWidth();
        // For a knob 66 wide and 90 high, the overlay starts at 13.2 on both axes and measures
        // 39.6 by 30.6. The lower limits stop a small knob from giving a negative size.
        const juce::Rectangle<float> area (0.2f * w, 0.2f * w, std::max (0.0f, 0.6f * w),
                                           std::max (0.0f, (float) whole.getHeight() - 33.0f - 0.4f * w));
        knob->paintOverlay (g, area, 0.8f * area.getHeight());
    }
    juce::ignoreUnused (height);
}

Zen_Knob::Zen_Knob (const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters)
{
    setName (parameterID);
    setValueTreeState (&parameters);
    component = this;
    propertyKey = {};
    setTooltipParameter (parameters.getParameter (parameterID));

    if (parameter != nullptr)
        attachment = std::make_unique<Zen_SliderAttachment> (parameter, *this, parameters.undoManager);

    // The call is virtual, but during construction it resolves to this class's version, so a
    // derived override is not used here.
    for (int i = 0; i < 4; ++i)
        initialiseMacroListener (i, mappingsOf (&parameters, macroIDs[i]));

    setMacroAmountModifier (rightButton);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setLookAndFeel (&lookAndFeel);
}

Zen_Knob::~Zen_Knob()
{
    // The look-and-feel is a member and is gone before the base component is destroyed, so the
    // component has to let go of it first.
    setLookAndFeel (nullptr);
    // The callbacks capture this knob, so they are emptied before its members start to go.
    for (auto& listener : macroListeners)
        listener.callback = nullptr;
    attachment.reset();
}

void Zen_Knob::setParameterID (const juce::String& parameterID)
{
    if (parameterID == getName())
        return;
    setName (parameterID);
    propertyKey = {};
    setTooltipParameter (valueTreeState != nullptr ? valueTreeState->getParameter (parameterID) : nullptr);
    // Released even if the new identifier names no parameter; the knob then stays unattached
    // instead of driving the old one.
    attachment.reset();
    if (parameter != nullptr)
        attachment = std::make_unique<Zen_SliderAttachment> (parameter, *this, nullptr);
    // The listeners keep their own copy of the identifier, so they must be set up again after the
    // name changes.
    for (int i = 0; i < 4; ++i)
        initialiseMacroListener (i, mappingsOf (valueTreeState, macroIDs[i]));
    if (manager != nullptr)
        mappedController = manager->getMappedCC (parameterID);
    repaint();
}

void Zen_Knob::initialiseMacroListener (int macroIndex, const juce::ValueTree& mappingTree)
{
    if (! juce::isPositiveAndBelow (macroIndex, 4))
        return;
    auto& listener = macroListeners[(size_t) macroIndex];
    // Emptied while the identifier and the tree are swapped, so the knob gets no amount from a
    // half-changed listener.
    listener.callback = nullptr;
    listener.parameterID = getName();
    listener.setTree (mappingTree);
    listener.callback = [this, macroIndex] (float amount, bool mapped) {
        // The assigned state goes first because the repaint set off by the amount reads it.
        setMacroAssigned (macroIndex, mapped);
        setMacroAmount (macroIndex, amount);   // repaints
    };
    // On the message thread the state is delivered at once, so a new or re-bound knob has its
    // corona before its next paint; from another thread the update is posted.
    if (juce::MessageManager::existsAndIsCurrentThread())
        listener.handleAsyncUpdate();
    else
        listener.triggerAsyncUpdate();
}

void Zen_Knob::setKnobImage (const juce::Image& strip)
{
    lookAndFeel.knobStrip = strip;
    // The frame size has to change with the strip, since drawing cuts frames by it. An invalid
    // image gives 0 and brings back the vector knob.
    lookAndFeel.frameWidth = strip.getWidth();
    lookAndFeel.frameHeight = strip.getHeight() / lookAndFeel.frameCount;
    repaint();
}

int Zen_Knob::getCurrentFrame()
{
    // Uses the same mapping and inset as the drawing, so the two agree.
    return tessel::gui::frames::knobFrame ((float) valueToProportionOfLength (getValue()), lookAndFeel.stripInset);
}

juce::String Zen_Knob::getTooltipText()
{
    if (parameter == nullptr)
        return tessel::gui::TooltipClient::getTooltipText();
    return parameter->getText (parameter->getValue(), 10) + " " + parameter->getLabel();
}
