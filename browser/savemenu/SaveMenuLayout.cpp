// The save dialog's drawing and layout: four tag columns on the left (header, list, tag
// entry), the metadata column on the right (name and author, notes, the macro fields),
// two darker areas behind the entries and the metadata, the autofill triangles in the
// corners of their headers. Every size is clamped at zero, so a dialog smaller than its
// proportions gets empty rather than negative bounds.

#include "browser/savemenu/SaveMenu.h"

namespace tessel::upb
{
namespace
{
    // The two roundings differ: 7.9 becomes 8 with nearest and 7 with whole. Swapping one for the
    // other shifts edges by a pixel.
    int nearest (double x) { return juce::roundToInt (x); }
    int whole (double x) { return static_cast<int> (x); }
    int atLeastZero (int x) { return juce::jmax (0, x); }
}

void SaveMenu::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    const auto background = lookAndFeel.isColourSpecified (juce::ResizableWindow::backgroundColourId)
                                ? lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId)
                                : juce::Colours::black;
    g.setColour (background);
    g.fillRect (getLocalBounds().expanded (1));

    // Each colour channel is scaled to 80 percent and cut to an integer, so 100 becomes 80 and 51
    // becomes 40; the alpha is kept.
    const auto darker = juce::Colour ((juce::uint8) (background.getRed() * 0.8), (juce::uint8) (background.getGreen() * 0.8),
                                      (juce::uint8) (background.getBlue() * 0.8), background.getAlpha());
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (darker);
    // The factors 0.2 and 3.7 make 0.74 of the width, the same share as four columns of 0.185 in
    // resized. At 1000 x 600 the strip starts at y 534 and the metadata area at x 740.
    g.fillRect (0.0f, 8.9f * (0.1f * h), 0.2f * w * 3.7f, 1.1f * (0.1f * h));
    g.fillRect (0.2f * w * 3.7f, 0.0f, 0.26f * w, h);
}

// Shares out the space from the edges inwards, capping each part at what is left. At 1000 x 600 a
// column is 185 wide, a row 60 high and the margin 3.
void SaveMenu::resized()
{
    const int W = getWidth(), H = getHeight();
    const int c = nearest (0.185 * W), d = nearest (0.1 * H), m = nearest (d * 0.05);

    // The four tag columns.
    const int hh = juce::jmin (H, d);
    // The list gets what the header and the entry leave, here 480, so the three heights add up to
    // H.
    const int ar = juce::jmin (H - hh, d);
    const int lh = H - hh - ar;
    const int r = nearest (0.02 * H);
    int x = 0;
    const std::array<std::tuple<ListHeader*, SaveMenu_List*, AddNewComp*>, 4> columns { {
        { &collectionHeader, &collectionList, &collectionEntry },
        { &categoryHeader, &categoryList, &categoryEntry },
        { &typesHeader, &typesList, &typeEntry },
        { &timbresHeader, &timbresList, &timbreEntry },
    } };
    for (auto& [header, list, entry] : columns)
    {
        // The cap matters in tiny sizes: at a width of 3 the rounded column is 1, so the fourth
        // column gets 0 instead of running over the edge.
        const int cw = juce::jmin (atLeastZero (W - x), c);
        header->setBounds (x, 0, cw, hh);
        list->setBounds (x, hh, cw, lh);
        // The small share of H lifts the bar: at 600 it rounds to 3, cancels the margin and puts
        // the bar at y 540, right below the list.
        const juce::Rectangle<int> bar (x + m, hh + lh + m - nearest (0.004278075 * H), atLeastZero (cw - 2 * m),
                                        atLeastZero (ar - 2 * m));
        entry->bar.setBounds (bar);
        const int w20 = whole (atLeastZero (bar.getWidth()) * 0.2);
        entry->addButton.setBounds (bar.getX() + bar.getWidth() - w20, bar.getY() + r, juce::jmin (w20, nearest (0.04 * W)),
                                    atLeastZero (bar.getHeight() - 2 * r));
        x += cw;
    }

    // The metadata column.
    const int pw = juce::jmin (W, nearest (0.26 * W)), px = W - pw;
    const int t0 = juce::jmin (H, d);
    metadataHeader.setBounds (px, 0, pw, t0);
    const int r1 = juce::jmin (H - t0, d);
    const int half = juce::jmin (pw, nearest (nearest (0.26 * W) * 0.5));
    // The author takes pw - half rather than half, so an odd width leaves no gap at the right
    // edge.
    nameHeader.setBounds (px, t0, half, r1);
    authorHeader.setBounds (px + half, t0, pw - half, r1);

    const int y2 = t0 + r1, rest = H - y2;
    // Rows are dealt out from top to bottom, each depending on the ones above. At 600 the bars
    // start at 120, the notes header at 180, the notes at 240 and the macros at 360.
    const int r2 = juce::jmin (rest, d);
    nameBar.setBounds (px + m, y2 + m, atLeastZero (half - 2 * m), atLeastZero (r2 - 2 * m));
    authorBar.setBounds (px + half + m, y2 + m, atLeastZero (pw - half - 2 * m), atLeastZero (r2 - 2 * m));

    const int r3 = juce::jmin (rest - r2, d);
    notesHeader.setBounds (px, y2 + r2, pw, r3);
    const int r4 = juce::jmin (rest - r2 - r3, 2 * d);
    notesBar.setBounds (px + m, y2 + r2 + r3 + m, atLeastZero (pw - 2 * m), atLeastZero (r4 - 2 * m));

    layoutMacroFields ({ px, y2 + r2 + r3 + r4, pw, atLeastZero (rest - r2 - r3 - r4) });

    // The autofill triangles in the top right of their headers.
    auto placeAutoFill = [m] (AutoFillComponent& fill, const ListHeader& header) {
        // Reads the header's bounds, so it must run after the headers are placed, the macro ones
        // included. A header of 130 x 60 gets a triangle 32 wide and 9 high.
        const auto b = header.getBounds();
        const int ox = juce::jmin (b.getWidth(), nearest (0.75 * b.getWidth()));
        fill.triangle.setBounds (b.getX() + ox, b.getY() + m, atLeastZero (b.getWidth() - ox),
                                 atLeastZero (b.getHeight() - 2 * m - juce::jmin (b.getHeight(), nearest (0.75 * b.getHeight()))));
    };
    placeAutoFill (authorFill, authorHeader);
    for (size_t i = 0; i < 4; ++i)
        placeAutoFill (macroFills[i], macroHeaders[i]);

    whiteBorder.setBounds (timbresList.getBounds());

    // The folder and refresh buttons in the header row, over the collection header.
    const int k = nearest (c / 12.0), t = nearest (0.03 * H), third = nearest (c / 3.0);
    const int bh = atLeastZero (juce::jmin (H, d) - 2 * t);
    const int w1 = juce::jmin (atLeastZero (W), third);
    // The first and last thirds of the column carry the buttons and the middle one stays free: at
    // 1000 x 600 they start at x 15 and 139, each 32 wide.
    folderButton.setBounds (k, t, atLeastZero (w1 - 2 * k), bh);
    const int gap = juce::jmin (atLeastZero (W) - w1, third);
    const int w2 = juce::jmin (atLeastZero (W) - w1 - gap, third);
    refreshButton.setBounds (k + w1 + gap, t, atLeastZero (w2 - 2 * k), bh);
}

void SaveMenu::layoutMacroFields (juce::Rectangle<int> area)
{
    // Same formula as the margin in resized, taken from the whole dialog's height and not from the
    // area's.
    const int m = nearest (nearest (0.1 * getHeight()) * 0.05);
    const int ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const int th = juce::jmin (ah, whole (ah * 0.5)), cw = juce::jmin (aw, whole (aw * 0.5));

    auto& parameters = patchManager.getParameterTree();
    auto exists = [&parameters] (const char* id) { return parameters.getParameter (id) != nullptr; };

    std::array<juce::Rectangle<int>, 4> slots {};
    // Tested from the highest number down, so the first parameter found decides the number of
    // fields. With three, the third spans the full width.
    if (exists ("macro4"))
        slots = { { { ax, ay, cw, th }, { ax + cw, ay, aw - cw, th }, { ax, ay + th, cw, ah - th }, { ax + cw, ay + th, aw - cw, ah - th } } };
    else if (exists ("macro3"))
        slots = { { { ax, ay, cw, th }, { ax + cw, ay, aw - cw, th }, { ax, ay + th, aw, ah - th }, {} } };
    else if (exists ("macro2"))
        slots = { { { ax, ay, aw, th }, { ax, ay + th, aw, ah - th }, {}, {} } };
    else if (exists ("macro1"))
        slots = { { { ax, ay, aw, ah }, {}, {}, {} } };

    for (size_t i = 0; i < 4; ++i)
    {
        const auto s = slots[i];
        // An unused slot has no size, so its header and bar get empty bounds and disappear without
        // being hidden.
        const int hq = juce::jmin (s.getHeight(), whole (s.getHeight() * 0.5));
        macroHeaders[i].setBounds (s.getX(), s.getY(), s.getWidth(), hq);
        macroBars[i].setBounds (s.getX() + m, s.getY() + hq + m, atLeastZero (s.getWidth() - 2 * m),
                                atLeastZero (s.getHeight() - hq - 2 * m));
    }
}
}
