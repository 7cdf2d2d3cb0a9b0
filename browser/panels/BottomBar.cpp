/*
 * Lays out a row of patch buttons along the browser's bottom edge and swaps which are visible
 * between library, save-menu and directory-menu layouts. The audition state lives in the shared
 * GUI property tree: a click only writes the property, and the listener then updates both
 * processor and button. All children start visible and some share a slot, so a show...Layout call
 * must pick one set.
 */
#include "browser/panels/BottomBar.h"

#include "browser/BrowserStateIds.h"
#include "patches/manager/AuditionProcessor.h"

namespace tessel::upb
{
BottomBar::BottomBar (AuditionProcessor* audition, bool programChange)
    : auditionControl (audition), withProgramChange (programChange)
{
    for (auto* button : { &previousButton, &nextButton, &initButton, &randomButton })
        addAndMakeVisible (button);
    addAndMakeVisible (auditionControl);
    if (withProgramChange)
        addAndMakeVisible (programChangeButton);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (clearButton);

    auditionControl.auditionButton.onClick = [this] {
        if (guiProperties != nullptr)
            guiProperties->setProperty (browserids::auditionModeActive, auditionControl.auditionButton.getToggleState(), nullptr);
    };
    guiListener.onPropertyChanged = [this] (juce::ValueTree& tree, const juce::Identifier& property) {
        guiPropertyChanged (tree, property);
    };
}

BottomBar::~BottomBar()
{
    // The listener's callback captures this, so it is detached before the members go.
    guiListener.detach();
}

void BottomBar::setGuiProperties (std::shared_ptr<juce::ValueTree>& properties)
{
    guiProperties = properties;
    if (guiProperties == nullptr)
        return;
    guiListener.attachTo (*guiProperties);
    // Brings the button and processor into line with the state already stored in the tree.
    guiListener.sendAllProperties (false);
}

void BottomBar::guiPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // ValueTree's comparison tests for the same underlying node, not equal contents, so a change
    // in a child tree is ignored.
    if (property != browserids::auditionModeActive || guiProperties == nullptr || tree != *guiProperties)
        return;
    const bool active = static_cast<bool> (tree[property]);
    if (auditionControl.audition != nullptr)
        auditionControl.audition->setActive (active);
    // No notification, or onClick would write the property again.
    auditionControl.auditionButton.setToggleState (active, juce::dontSendNotification);
}

void BottomBar::showLibraryLayout()
{
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &initButton, &randomButton, &auditionControl })
        c->setVisible (true);
    // Stays hidden when the bar was built without program change, as it was never added as a
    // child.
    programChangeButton.setVisible (withProgramChange);
    saveButton.setVisible (false);
    clearButton.setVisible (false);
}

void BottomBar::showSaveMenuLayout()
{
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &initButton, &saveButton, &clearButton })
        c->setVisible (true);
    for (auto* c : std::initializer_list<juce::Component*> { &randomButton, &auditionControl, &programChangeButton })
        c->setVisible (false);
}

void BottomBar::showDirectoryMenuLayout()
{
    // closeButton is left out, so it stays visible in every layout.
    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &initButton, &randomButton,
                                                             &auditionControl, &programChangeButton, &saveButton, &clearButton })
        c->setVisible (false);
}

void BottomBar::paint (juce::Graphics& g)
{
    const auto base = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Darkens a channel to 80 percent, truncated: 43 gives 34. Alpha is kept.
    const auto scale = [] (juce::uint8 c) { return static_cast<juce::uint8> (static_cast<float> (c) * 0.8f); };
    g.setColour (juce::Colour (scale (base.getRed()), scale (base.getGreen()), scale (base.getBlue()), base.getAlpha()));
    g.fillRect (getLocalBounds().expanded (1));
}

void BottomBar::resized()
{
    const int W = getWidth(), H = getHeight();
    const int m = juce::roundToInt (0.0125 * W), v = juce::roundToInt (0.25 * H), b = juce::roundToInt (0.1 * W);
    const int s = juce::roundToInt (0.0375 * W), t = juce::roundToInt (0.28 * W);
    const int h = juce::jmax (H - 2 * v, 0);
    const auto place = [&] (juce::Component& c, int x, int width) {
        // Clips the width at the right edge and turns a negative width into 0.
        const int free = juce::jmax (0, W - x);
        c.setBounds (x, v, juce::jlimit (0, free, width), h);
    };

    const int left = juce::jmin (W, b);
    place (initButton, m, juce::jmax (0, left - 2 * m));
    place (previousButton, left, s);
    place (nextButton, left + s, s);
    // The gap t stays empty: at W = 800, nextButton ends at 140 and closeButton starts at 374.
    place (closeButton, left + 2 * s + t + m, b - 2 * m);

    const int w = b - 2 * m;
    place (programChangeButton, W - b + m, w);
    place (randomButton, W - 2 * b + m, w);
    // One and a half buttons wide: at W = 800 it spans 540 to 630, and randomButton starts at 650.
    place (auditionControl, W - 3 * b - w / 2 + m, w + w / 2);
    // Shares its slot with programChangeButton, as clearButton does with randomButton; no layout
    // shows both of a pair.
    saveButton.setBounds (programChangeButton.getBounds());
    clearButton.setBounds (randomButton.getBounds());
}
}
