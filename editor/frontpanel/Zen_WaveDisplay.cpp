/*
 * Ties a waveform choice display to the table editor. The parameter ID fixes the page, a parameter
 * listener keeps notAtMaximum up to date, and an edit click opens the shared window or raises it
 * on that page. The window lives in the front panel's pointer, reached through the holder passed
 * to setTableEditorWindow; until that call, clicks do nothing. The free functions find components
 * by name up the parent chain and build the wavetable folder's path.
 */
#include "editor/frontpanel/Zen_WaveDisplay.h"

#include "gui/skin/ArchiveImageSource.h"
#include "platform/Folders.h"

namespace
{
juce::Image skinImage (const char* name)
{
    return tessel::ArchiveImageSource::shared().getImage (name);
}
}

Zen_WaveDisplay::TableEditButton::TableEditButton() : Zen_Button (juce::String ("3D/buttons/wt_edit_button_v2.png")) {}

void Zen_WaveDisplay::TableEditButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! alwaysShowDownImage || ! downImage.isValid())
    {
        Zen_Button::paintButton (g, highlighted, down);
        return;
    }
    g.drawImageAt (downImage, 0, 0);
    // This path skips the base class's painting, so the learn overlay has to be drawn here.
    if (isLearning())
        paintOverlay (g, getLocalBounds().toFloat(), (float) getHeight());
}

Zen_WaveDisplay::Zen_WaveDisplay (juce::Image displayImage, const juce::String& waveformParameterID,
                                  juce::AudioProcessorValueTreeState& parametersToUse)
    : parameters (parametersToUse),
      display (displayImage, waveformParameterID, parametersToUse),
      waveformParameter (parametersToUse.getParameter (waveformParameterID)),
      page (pageFor (waveformParameterID))
{
    addAndMakeVisible (display);

    // The button's constructor has loaded the wavetable image; LFO pages replace it.
    if (page >= 2)
        editButton.setFilmStripImage (skinImage ("3D/buttons/lfo_edit_button_v2.png"));
    editButton.setName ("edit " + waveformParameterID);
    editButton.setButtonText (page >= 2 ? "EDIT LFO" : "EDIT WT");   // the caption drawn without the skin
    addAndMakeVisible (editButton);
    editButton.onClick = [this] { editClicked(); };

    // With an unknown parameter ID nothing is attached, notAtMaximum stays true and the edit
    // button stays without effect.
    if (waveformParameter != nullptr)
    {
        const auto end = waveformParameter->getNormalisableRange().end;
        waveformListener.attachToParameter (waveformParameter, [this, end] (float value)
        {
            // Compared with the end of the parameter's range: for choices 0 to 4 only the value 4
            // lets the editor open.
            notAtMaximum = value != end;
            display.repaint();
        }, true);
    }
}

Zen_WaveDisplay::~Zen_WaveDisplay() = default;

// Only two IDs are matched exactly: "Osc2Waveform" gives 1 and "LFO2Waveform" gives 3. Other IDs
// starting with "Osc" fall to 0, and everything else to 2.
int Zen_WaveDisplay::pageFor (const juce::String& id)
{
    if (id.startsWith ("Osc"))
        return id == "Osc2Waveform" ? 1 : 0;
    return id == "LFO2Waveform" ? 3 : 2;
}

void Zen_WaveDisplay::setScreenBounds (juce::Rectangle<int> displayRectangle, juce::Rectangle<int> buttonRectangle)
{
    const auto screen = displayRectangle.getUnion (buttonRectangle);
    setBounds (screen);
    // The children need positions relative to the union. A display at (100, 100, 85, 62) and a
    // button at (100, 165, 40, 20) make a screen of (100, 100, 85, 85), with the button at (0, 65)
    // inside it.
    displayBounds = displayRectangle - screen.getPosition();
    buttonBounds = buttonRectangle - screen.getPosition();
    display.setBounds (displayBounds);
    editButton.setBounds (buttonBounds);
}

void Zen_WaveDisplay::editClicked()
{
    if (notAtMaximum || tableEditorWindow == nullptr || context == nullptr)
        return;

    // A reference to the front panel's own pointer, so a window opened by another screen is found
    // here too.
    auto& window = *tableEditorWindow;
    // A hidden window counts as none and is replaced by a new one.
    if (window == nullptr || ! window->isVisible())
    {
        openTableEditor();
        return;
    }
    window->toFront (false);
    window->selectPage (page);
}

void Zen_WaveDisplay::openTableEditor()
{
    auto& window = *tableEditorWindow;
    window = std::make_unique<TableEditorWindow> (*context);
    window->selectPage (page);

    auto* host = getParentComponent();
    // The direct parent is tested first, then the search goes on from the grandparent.
    if (host != nullptr && host->getName() != "pluginGUI")
        host = findAncestorWithName (host->getParentComponent(), "pluginGUI");
    if (host == nullptr)
        return;

    // Must precede setVisible: the front panel restores the saved editor state when it hears the
    // window become visible.
    if (auto* listener = dynamic_cast<juce::ComponentListener*> (host))
        window->addComponentListener (listener);

    // Added hidden, so that the setVisible call below is a real change and notifies the listener.
    host->addChildComponent (*window);
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    // Relative to the host: a 2600 x 1200 panel puts the centre at (1300, 600).
    window->setCentrePosition (host->getWidth() / 2, host->getHeight() / 2);
}

Osc_Waveform_Display::Osc_Waveform_Display (const juce::String& id, juce::AudioProcessorValueTreeState& p)
    : Zen_WaveDisplay (skinImage ("3D/displays/zentrova3_display_osc_1_2_waveform.png"), id, p)
{
}

LFO_Waveform_Display::LFO_Waveform_Display (const juce::String& id, juce::AudioProcessorValueTreeState& p)
    : Zen_WaveDisplay (skinImage ("3D/displays/zentrova3_display_lfo_1_2_waveform.png"), id, p)
{
}

juce::Component* findAncestorWithName (juce::Component* start, const juce::String& name)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
        if (c->getName() == name)
            return c;
    return nullptr;
}

juce::Component* findParentTableEditor (juce::Component* component)
{
    if (component == nullptr)
        return nullptr;
    auto* parent = component->getParentComponent();
    if (parent == nullptr)
        return nullptr;
    if (parent->getName() == "TableEditor")
        return parent;
    // The parent has just been tested, so the search starts above it. The component's own name
    // never counts.
    return findAncestorWithName (parent->getParentComponent(), "TableEditor");
}

juce::String getUserWavetablesFolder()
{
    // The separator lets callers append a file name directly. The path is only composed here; the
    // Wavetables folder is neither checked nor created.
    return tessel::platform::productCommonDataFolder().getChildFile ("Wavetables").getFullPathName()
           + juce::File::getSeparatorString();
}
