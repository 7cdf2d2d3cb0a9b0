// The table editor's window: its opening size from the settings, the scale and header
// arithmetic of a resize, and the constrainer that keeps it inside the front panel.

#include "tests/tableeditor/TableEditorTestSupport.h"

using tessel::test::TableEditorOnInstrument;

namespace
{
TEST (TableEditorWindowSize, StoredSizeOrThreeQuartersOfTheImage)
{
    struct Case { juce::var width, height; juce::Point<int> size; };
    // Width and height count only as a pair: 800 with -1 falls back to 1500 by 855, three quarters
    // of the 2000 by 1140 image, just as two unusable values do.
    const Case cases[] = {
        { -1, -1, { 1500, 855 } },   // fresh settings
        { {}, {}, { 1500, 855 } },   // missing keys
        { 0, 0, { 1500, 855 } },     // a zero size would show nothing
        { 800, -1, { 1500, 855 } },
        { 800, 456, { 800, 456 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TableEditorWindow::initialSize (c.width, c.height, 2000, 1140), c.size)
            << c.width.toString() << " x " << c.height.toString();
}

TEST (TableEditorWindowSize, TheConstrainerKeepsTheWindowInsideItsParent)
{
    using C = TableEditorWindow::Constrainer;
    struct Case { juce::Rectangle<int> wanted, kept; };
    // A window that fits is moved and keeps its size: x 1200 becomes 1300 - 400 = 900 and y 600
    // becomes 700 - 228 = 472. One larger than the parent is cut to 1300 by 700 at the origin,
    // which gives up the image's proportions.
    const Case cases[] = {
        { { -50, -20, 400, 228 }, { 0, 0, 400, 228 } },
        { { 1200, 600, 400, 228 }, { 900, 472, 400, 228 } },
        { { 10, 10, 2000, 1140 }, { 0, 0, 1300, 700 } },
        { { 100, 100, 400, 228 }, { 100, 100, 400, 228 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (C::constrainInParent (c.wanted, 1300, 700), c.kept) << c.wanted.toString();
}

TEST_F (TableEditorOnInstrument, OpensAtTheStoredSizeAndScalesTheEditorOnResize)
{
    EXPECT_EQ (window->getImageWidth(), 2000);
    EXPECT_EQ (window->getImageHeight(), 1140);
    EXPECT_EQ (window->getBounds().getWidth(), 1500);

    window->setSize (1000, 570);
    EXPECT_EQ ((int) (*context.userSettings)["tableEditorWidth"], 1000);
    EXPECT_EQ ((int) (*context.userSettings)["tableEditorHeight"], 570);
    // A border of 5 pixels runs round the editor: 1000 - 10 = 990 and 570 - 10 = 560. The 20-pixel
    // resizer ends at that border (1000 - 5 - 20 = 975), and the draggable region starts where the
    // close button ends, at 5 + 19 = 24.
    EXPECT_EQ (editor().getBoundsInParent(), juce::Rectangle<int> (5, 5, 990, 560));
    EXPECT_EQ (window->getResizer().getBounds(), juce::Rectangle<int> (975, 545, 20, 20));
    EXPECT_EQ (window->closeButton.getBounds(), juce::Rectangle<int> (5, 5, 19, 19));
    EXPECT_EQ (window->getDraggableRegion().getBounds(), juce::Rectangle<int> (24, 5, 971, 24));

    // The next window opens at the size the user left.
    auto next = std::make_unique<TableEditorWindow> (context);
    EXPECT_EQ (next->getBounds().getWidth(), 1000);
}

TEST_F (TableEditorOnInstrument, InsideItsParentTheWindowResizesWithinLimitsAndCarriesItsShadow)
{
    juce::Component panel;
    panel.setSize (1300, 700);
    panel.addChildComponent (*window);
    window->setVisible (true);

    auto& constrainer = window->getConstrainer();
    // The minimum is a fifth of the 2000 by 1140 image, the maximum 97 percent of the 1300 by 700
    // panel: 1261 and 679.
    EXPECT_EQ (constrainer.getMinimumWidth(), 400);
    EXPECT_EQ (constrainer.getMinimumHeight(), 228);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1261);
    EXPECT_EQ (constrainer.getMaximumHeight(), 679);

    // The last two flags say that the bottom and right edges are being pulled, as the corner
    // resizer does.
    constrainer.setBoundsForComponent (window.get(), { -40, -40, 3000, 1710 }, false, false, true, true);
    const auto big = window->getBounds();
    EXPECT_LE (big.getWidth(), 1261);
    EXPECT_LE (big.getHeight(), 679);
    EXPECT_TRUE (panel.getLocalBounds().contains (big));
    constrainer.setBoundsForComponent (window.get(), { 0, 0, 100, 57 }, false, false, true, true);
    EXPECT_GE (window->getWidth(), 400);

    auto* shadow = window->getShadow();
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->getParentComponent(), &panel);
    // A lower child index is painted earlier, so the shadow lies behind the window.
    EXPECT_LT (panel.getIndexOfChildComponent (shadow), panel.getIndexOfChildComponent (window.get()));
    const int m = (int) (0.02 * window->getWidth());
    EXPECT_EQ (shadow->getBounds(), window->getBounds().expanded (m));
    window->setVisible (false);
    EXPECT_FALSE (shadow->isVisible());
    // The panel does not own the window and dies with this test body, while the fixture still
    // holds the window, so they are parted first.
    panel.removeChildComponent (window.get());
}
}
