/*
 * Wires, frames and lays out the product's browser around the panes it inherits from the browser
 * template. The frame painted behind the panes and the layout share a 10-pixel margin, so a change
 * to one needs the same change in the other. Separator lines go on after the panes have drawn.
 */
#include "browser/Zen_PatchBrowser.h"

#include "patches/manager/Zen_PatchManager.h"

Zen_PatchBrowser::Zen_PatchBrowser (tessel::InstrumentContext& context)
    : PatchBrowser (context.patchManager, context.wrapperType != juce::AudioProcessor::wrapperType_VST3)
{
    setComponentID ("patchBrowser");
}

Zen_PatchBrowser::~Zen_PatchBrowser() = default;

void Zen_PatchBrowser::setBottomBarActions (std::function<void()> onClose, std::function<void()> onInitPatch)
{
    bottomBar.closeButton.onClick = std::move (onClose);
    bottomBar.initButton.onClick = std::move (onInitPatch);
}

// Three nested fills make the frame: the coloured edge, a black band 5 pixels in, and the
// background 10 pixels in. The clamps keep the inner sizes from going negative in a tiny window.
void Zen_PatchBrowser::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x66)));
    g.setColour (juce::Colour (0xffb23f23));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (W), static_cast<float> (H), 3.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (5.0f, 5.0f, static_cast<float> (juce::jmax (0, W - 10)), static_cast<float> (juce::jmax (0, H - 10)), 3.0f);
    auto& lf = getLookAndFeel();
    g.setColour (lf.isColourSpecified (juce::ResizableWindow::backgroundColourId)
                     ? lf.findColour (juce::ResizableWindow::backgroundColourId)
                     : juce::Colours::black);
    g.fillRect (10, 10, juce::jmax (0, W - 20), juce::jmax (0, H - 20));
}

// Drawn here rather than in paint, where the panes would cover the lines along their top edges.
void Zen_PatchBrowser::paintOverChildren (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    g.setColour (lf.isColourSpecified (juce::ListBox::outlineColourId) ? lf.findColour (juce::ListBox::outlineColourId)
                                                                      : juce::Colours::black);
    for (const auto& area : { patchLibrary.getBounds(), bottomBar.getBounds() })
        g.drawLine (static_cast<float> (area.getX()), static_cast<float> (area.getY()), static_cast<float> (area.getRight()),
                    static_cast<float> (area.getY()), 2.0f);
}

void Zen_PatchBrowser::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax (0, W - 20), h = juce::jmax (0, H - 20);
    // The top band takes its height first, then the bottom bar, and the library gets the rest: a
    // height of 800 gives 250, 120 and 410, while 320 leaves the library nothing.
    const int t = juce::jmin (h, 250), b = juce::jmin (h - t, 120), l = h - t - b;

    patchLibrary.setBounds (10, t + 10, w, l);
    bottomBar.setBounds (10, t + 10 + l, w, b);
    const int c = juce::jmin (w, 320);
    logo.setBounds (70, 70, juce::jmax (0, c - 120), juce::jmax (0, t - 120));
    const int m = juce::jmin (w - c, 800);
    macroSection.setBounds (c + 40, 30, juce::jmax (0, m - 60), juce::jmax (0, t - 40));
    metadataDisplay.setBounds (c + m + 30, 30, juce::jmax (0, w - c - m - 40), juce::jmax (0, t - 40));
    saveMenu.setBounds (patchLibrary.getBounds());
    directoryMenu.setBounds (patchLibrary.getBounds());
}
