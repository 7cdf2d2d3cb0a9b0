/*
 * Paints a darkened title strip and places a search field in it when the search flag is set. The
 * flag decides both where paint() puts the title and whether resized() lays out the field, so
 * setShowsSearchBar() triggers both after a change.
 */
#include "browser/panels/ListHeader.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"

namespace tessel::upb
{
ListHeader::ListHeader (const juce::String& titleToShow) : title (titleToShow)
{
    setOpaque (true);
    textBar.setTextToShowWhenEmpty ("Search...", juce::Colours::transparentWhite);
    textBar.setPlaceholderText ("Search...");
    textBar.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (textBar);
}

void ListHeader::setShowsSearchBar (bool shouldShow)
{
    showsSearchBar = shouldShow;
    resized();
    repaint();
}

void ListHeader::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    // Each channel is scaled to 80 percent and truncated, so 101 becomes 80; the alpha stays as it
    // was.
    const auto channel = [] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * 0.8f); };
    g.setColour (juce::Colour (channel (background.getRed()), channel (background.getGreen()),
                               channel (background.getBlue()), background.getAlpha()));
    g.fillRect (getLocalBounds().expanded (1));

    g.setColour (findColour (juce::ListBox::textColourId));
    if (browserLookAndFeel != nullptr)
        g.setFont (browserLookAndFeel->getHeaderFont());
    if (showsSearchBar)
        g.drawText ("   " + title, getLocalBounds(), juce::Justification::centredLeft, true);
    else
        g.drawText (title, getLocalBounds(), juce::Justification::centred, true);
}

void ListHeader::resized()
{
    if (! showsSearchBar)
        return;
    // At 400 by 30 the field gets x 100, y 6, width 200 and height 18.
    const int w = getWidth(), h = getHeight();
    const int x = juce::roundToInt (0.25 * w), y = juce::roundToInt (0.2 * h);
    textBar.setBounds (x, y, juce::jmax (0, w - 2 * x), juce::jmax (0, h - 2 * y));
}
}
