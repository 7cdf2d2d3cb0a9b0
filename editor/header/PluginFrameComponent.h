#pragma once

// The frame around the front panel: the header bar at the top, the footer bar at the
// bottom and the header's drop shadow over the panel's top edge. Between the bars the
// frame lets every click through to the front panel lying above it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
template <typename Header, typename Footer>
class PluginFrameComponent : public juce::Component
{
public:
    // The header and the footer are built with the same argument (the instrument).
    template <typename Argument>
    explicit PluginFrameComponent (Argument& argument) : header (argument), footer (argument)
    {
        addAndMakeVisible (header);
        addAndMakeVisible (footer);
    }

    ~PluginFrameComponent() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        shadowImage = {};
    }

    virtual int getHeaderHeight() const { return 73; }
    virtual int getFooterHeight() const { return 40; }

    bool hitTest (int x, int y) override
    {
        return header.getBounds().contains (x, y) || footer.getBounds().contains (x, y);
    }

    void paint (juce::Graphics& g) override
    {
        if (shadowImage.isValid())
            g.drawImage (shadowImage, getLocalBounds().toFloat());
    }

    void resized() override
    {
        const auto w = getWidth(), h = getHeight();
        header.setBounds (0, 0, w, juce::jmin (h, getHeaderHeight()));
        footer.setBounds (0, h - juce::jmin (h, getFooterHeight()), w, juce::jmin (h, getFooterHeight()));

        if (isVisible() && w > 0 && h > 0)
        {
            shadowImage = juce::Image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (shadowImage);
            juce::DropShadow (shadowColour, shadowRadius, { 0, 5 })
                .drawForRectangle (g, { -10, 0, header.getWidth() + 20, header.getHeight() });
        }
    }

    Header header;
    Footer footer;
    int shadowRadius = 35;
    juce::Colour shadowColour { 0xff000000 };

private:
    juce::Image shadowImage;

    JUCE_DECLARE_NON_COPYABLE (PluginFrameComponent)
};
}
