/*
 * Lays out and paints the save form and keeps what is typed in the input tree. Every change in a
 * text bar is copied into the tree, and the name and notes getters read the tree, not the bars.
 * resized() works out the button band that both paint methods draw, so the band is empty until a
 * layout has run.
 */
#include "tableeditor/files/SaveMenu.h"

#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "tableeditor/files/TableFiles.h"

namespace tessel::tables
{
SaveMenu::SaveMenu()
{
    // Seeds both properties, so the tree holds them as empty strings even when nothing is typed.
    input.setProperty (TableIDs::name, juce::String(), nullptr);
    input.setProperty (TableIDs::notes, juce::String(), nullptr);

    nameBar.setPlaceholderText ("Add Name");
    nameBar.maxLength = maxTableNameLength;
    // Only the stored copy loses its "/": "a/b" goes into the tree as "ab", while this callback
    // leaves the bar's own text alone.
    nameBar.onTextChanged = [this] { input.setProperty (TableIDs::name, nameBar.getText().removeCharacters ("/"), nullptr); };
    notesBar.setPlaceholderText ("Add Notes");
    notesBar.maxLength = maxTableNotesLength;
    notesBar.onTextChanged = [this] { input.setProperty (TableIDs::notes, notesBar.getText(), nullptr); };

    for (juce::Component* c : { (juce::Component*) &nameHeader, (juce::Component*) &nameBar, (juce::Component*) &notesHeader,
                                (juce::Component*) &notesBar, (juce::Component*) &saveButton, (juce::Component*) &cancelButton })
        addAndMakeVisible (c);
}

void SaveMenu::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmin (h, (int) (0.15 * h));
    band = { 0, h - b, w, b };

    const int iw = juce::jmax (w - 14, 0), ih = juce::jmax (h - b - 14, 0);
    // Fractions are cut to whole pixels and each part is limited to what is left. At a height of
    // 200 the band takes 30 and ih is 156, giving 24, 46 and 24; the notes bar takes the remaining
    // 62, rounding losses included.
    const int hh = juce::jmin (ih, (int) (0.16 * ih));
    const int nb = juce::jmin (ih - hh, (int) (0.3 * ih));
    const int hh2 = juce::jmin (ih - hh - nb, (int) (0.16 * ih));
    nameHeader.setBounds (7, 7, iw, hh);
    nameBar.setBounds (7, 7 + hh, iw, nb);
    notesHeader.setBounds (7, 7 + hh + nb, iw, hh2);
    notesBar.setBounds (7, 7 + hh + nb + hh2, iw, ih - hh - nb - hh2);

    const int q = (int) (0.15 * w), bw = band.getWidth();
    const int l = juce::jmin (bw, q);
    const int cancelWidth = juce::jmin (bw - l, q);
    const auto place = [this] (juce::Button& button, int slotX, int slotWidth)
    {
        // The insets are clamped at zero, so a very small form gives empty buttons, not negative
        // sizes.
        button.setBounds (slotX + 6, band.getY() + 12, juce::jmax (slotWidth - 12, 0), juce::jmax (band.getHeight() - 24, 0));
    };
    place (saveButton, band.getRight() - l, l);
    place (cancelButton, band.getX(), cancelWidth);
}

void SaveMenu::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff363636));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 11.0f);
    g.setColour (browserLookAndFeel != nullptr ? browserLookAndFeel->getBackgroundColour() : juce::Colour (0xff2b2b2b));
    g.fillRoundedRectangle (band.toFloat(), 11.0f);
}

void SaveMenu::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff83babe));
    g.drawLine ((float) band.getX(), (float) band.getY(), (float) band.getRight(), (float) band.getY(), 3.0f);
}
}
