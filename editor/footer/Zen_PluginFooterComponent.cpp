/*
 * Reworks the generic bar for one instrument by reusing the base class's controls and replacing
 * its left block. Outside the standalone program, the clock button changes "TempoExternal" through
 * its attachment, and a listener on that parameter calls tempoSourceChanged(), which switches the
 * tempo box and the label. The label therefore follows the parameter, whoever changes it. The look
 * and feel takes the tempo text from the parameter, not from the slider.
 */
#include "editor/footer/Zen_PluginFooterComponent.h"

#include "gui/fonts/FontLookup.h"
#include "patches/resources/EmbeddedResources.h"
#include "model/tree/Zen_ValueTreeState.h"

namespace
{
const juce::Colour light (0xffe8e2d8);
}

Zen_PluginFooterComponent::Zen_PluginFooterComponent (tessel::InstrumentContext& context)
    : PluginFooterComponent (context.parameters),
      tempoAttachment (context.parameters.getParameter ("Tempo"), tempoSlider, &context.undoManager),
      clockButton (std::make_unique<tessel::gui::DrawableButton> (tessel::resources::clock_svg,
                                                                  (size_t) tessel::resources::clock_svgSize, light,
                                                                  light, light)),
      clockAttachment (context.parameters.getParameter ("TempoExternal"), *clockButton, &context.undoManager),
      isStandalone (context.wrapperType == juce::AudioProcessor::wrapperType_Standalone
                    || juce::JUCEApplicationBase::isStandaloneApp())
{
    footerLookAndFeel.tempoParameter = context.parameters.getParameter ("Tempo");
    // Replaces the look and feel that the base constructor has just set.
    setLookAndFeel (&footerLookAndFeel);
    tuningSlider.setVisible (false);
    tuningButton->setVisible (false);

    if (! isStandalone)
    {
        clockButton->setClickingTogglesState (true);
        clockButton->setToggleable (true);
        clockButton->updateImages();
        clockButton->setTooltip ("Clock Source");
        addAndMakeVisible (*clockButton);

        clockLabel.setText ("int", juce::dontSendNotification);
        clockLabel.setJustificationType (juce::Justification::centredRight);
        labelMouseListener.target = &clockLabel;
        clockLabel.addMouseListener (&labelMouseListener, false);
        // The label passes its clicks to the button, so both switch the clock through the same
        // attachment.
        labelMouseListener.onMouseUp = [this] (const juce::MouseEvent&) { clockButton->triggerClick(); };
        clockLabel.setTooltip ("Clock Source");
        addAndMakeVisible (clockLabel);

        clockListener.attachToParameter (context.parameters.getParameter ("TempoExternal"),
                                         [this] (float value) { tempoSourceChanged (value); }, true);
    }

    // Undoes the display-only state the base constructor gives the box in a host.
    tempoSlider.setInterceptsMouseClicks (true, true);
    tempoSlider.setTooltip ("Clock Tempo");
    tempoSlider.setEnabled (true);
}

Zen_PluginFooterComponent::~Zen_PluginFooterComponent()
{
    // The base destructor does this too, but only after footerLookAndFeel, a member of this class,
    // is gone.
    setLookAndFeel (nullptr);
}

void Zen_PluginFooterComponent::tempoSourceChanged (float value)
{
    if (isStandalone)
        return;
    const bool external = value != 0.0f;
    tempoSlider.setVisible (! external);
    clockLabel.setText (external ? "ext" : "int", juce::dontSendNotification);
    // The tempo icon is painted here and is no component, so it goes or returns with the box only
    // on a repaint.
    repaint();
}

void Zen_PluginFooterComponent::paint (juce::Graphics& g)
{
    paintBar (g);
    if (tempoIcon != nullptr && tempoSlider.isVisible())
        tempoIcon->drawWithin (g, tempoIconArea, juce::RectanglePlacement::centred, 1.0f);
}

void Zen_PluginFooterComponent::resized()
{
    // Comes first because it also places the tempo box and icon; the lines below overwrite those,
    // while the right block stays as the base laid it out.
    PluginFooterComponent::resized();
    const auto w = getWidth(), h = getHeight();
    const auto half = (int) (h * 0.5);
    int x = juce::jmin (w, half);
    if (! isStandalone)
    {
        // At 2600 x 50 the button takes 25 to 75, the label 75 to 125 and a gap of 25 follows, so
        // the icon starts at 150 and the tempo box at 200. The standalone program skips this, and
        // its icon starts at 25.
        const auto x0 = x;
        const auto c = juce::jmin (w - x0, h);
        clockButton->setBounds (x0, 5, c, juce::jmax (h - 10, 0));
        const auto l = juce::jmin (w - x0 - c, h);
        clockLabel.setBounds (x0 + c, 0, l, h);
        clockLabel.setFont (juce::Font ((float) h));
        const auto gap = juce::jmin (w - x0 - c - l, half);
        x = x0 + c + l + gap;
    }
    const auto r = w - x;
    const auto iconWidth = juce::jmin (r, h);
    tempoIconArea = { (float) x, 8.0f, (float) iconWidth, (float) juce::jmax (h - 16, 0) };
    tempoSlider.setBounds (x + iconWidth, 2, juce::jmin (r - iconWidth, 2 * h), juce::jmax (h - 4, 0));
}

juce::MouseCursor Zen_PluginFooterComponent::LF::getMouseCursorFor (juce::Component& component)
{
    if (dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::Slider*> (&component) != nullptr
        || dynamic_cast<juce::Label*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    // Other components take their parent's cursor.
    if (auto* parent = component.getParentComponent())
        return parent->getMouseCursor();
    return juce::MouseCursor::NormalCursor;
}

juce::String Zen_PluginFooterComponent::LF::getTempoText() const
{
    if (tempoParameter == nullptr)
        return {};
    // getText() expects the normalised value, which getValue() returns. A text of "120.00" becomes
    // "120bpm".
    return tempoParameter->getText (tempoParameter->getValue(), 1024).substring (0, 3) + "bpm";
}

void Zen_PluginFooterComponent::LF::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float, float,
                                                      float, juce::Slider& slider)
{
    drawNumberBox (g, height, slider, getTempoText());
}
