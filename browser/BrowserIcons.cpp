/*
 * Rasterises an SVG icon the first time it is asked for and keeps the image, so later requests for
 * that index return the stored one.
 */
#include "browser/BrowserIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::upb
{
const juce::Image& BrowserIcons::get (int index)
{
    if (index < 0 || index >= numBrowserIcons)
        index = 0;
    auto& image = images[static_cast<size_t> (index)];
    if (! image.isValid())
        image = draw (browserIconDocument (index));
    return image;
}

juce::Image BrowserIcons::draw (const BrowserIconDocument& document)
{
    const int side = document.side;
    juce::Image image (juce::Image::ARGB, side, side, true);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (document.svg));
    const auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    // Text that cannot be parsed gives a blank image, which still counts as valid, so get() does
    // not try again.
    if (drawable == nullptr)
        return image;

    juce::Graphics g (image);
    const auto quarter = static_cast<float> (side) / 4.0f;
    drawable->drawWithin (g, { quarter, quarter, 2.0f * quarter, 2.0f * quarter },
                          juce::RectanglePlacement::centred, 1.0f);
    return image;
}
}
