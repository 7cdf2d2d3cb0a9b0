// The front panel at its design size without the skin: the stand-in drawings of its
// switches, choice displays and buttons show their captions whole, inside their boxes and
// apart from each other (and from a display's arrows), in every position; the wheels show
// their level at any value.

#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Switch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/widgets/Fallback.h"
#include "gui/widgets/ImageButton.h"
#include "tests/editor/frontpanel/FrontPanelTestSupport.h"
#include "tests/support/DrawnGlyphs.h"
#include "tests/support/Pixels.h"

namespace
{
struct FrontPanelWithoutSkin : tessel::test::FrontPanel
{
    void SetUp() override
    {
        tessel::ArchiveImageSource::useArchive (juce::File());
        FrontPanel::SetUp();
    }
    void TearDown() override
    {
        FrontPanel::TearDown();
        tessel::ArchiveImageSource::useArchive (tessel::ArchiveImageSource::defaultArchive());
    }

    template <typename Control>
    std::vector<Control*> every()
    {
        std::vector<Control*> found;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
            if (auto* control = dynamic_cast<Control*> (&c); control != nullptr && c.isVisible())
                found.push_back (control);
            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*panel);
        return found;
    }
};

juce::String describeControl (juce::Component& c, double value)
{
    return c.getName() + " at " + juce::String (value) + " (" + c.getBounds().toString() + ")";
}
}

TEST_F (FrontPanelWithoutSkin, SwitchesShowTheirCurrentCaptionWholeAndNoCaptionsTouch)
{
    const auto switches = every<Zen_Switch>();
    ASSERT_GE (switches.size(), 10u);
    for (auto* control : switches)
    {
        const auto bounds = control->getLocalBounds().toFloat();
        for (double value = control->getMinimum(); value <= control->getMaximum(); value += 1.0)
        {
            control->setValue (value, juce::dontSendNotification);
            SCOPED_TRACE (describeControl (*control, value).toStdString());
            const auto drawn = tessel::test::drawnGlyphs (*control);

            // Captions are drawn in position order: each is looked for after the last found.
            juce::Array<juce::Rectangle<float>> boxes;
            size_t next = 0;
            for (int i = 0; i < control->getNumPositions(); ++i)
            {
                auto caption = control->itemNames[i];
                if (control->itemNames.isEmpty())
                    caption = control->getTextFromValue (control->getMinimum() + i).trim();
                const auto found = tessel::test::findText (drawn, caption.toUpperCase(), next);
                if (i == control->getCurrentFrame())
                {
                    EXPECT_TRUE (found.has_value()) << "the current caption " << caption << " is not drawn whole";
                }
                if (! found.has_value())
                    continue;
                next = found->end;
                EXPECT_TRUE (bounds.contains (found->box)) << caption << " leaves the switch";
                for (const auto& other : boxes)
                    EXPECT_FALSE (other.expanded (1.0f, 0.0f).intersects (found->box)) << caption << " touches another caption";
                boxes.add (found->box);
            }
        }
    }
}

TEST_F (FrontPanelWithoutSkin, DisplaysShowEveryChoiceWholeInsideTheirScreen)
{
    const auto displays = every<Zen_Display>();
    ASSERT_GE (displays.size(), 10u);
    for (auto* control : displays)
    {
        const bool bound = processor.parameters.getParameter (control->getName()) != nullptr;
        for (double value = control->getMinimum(); value <= control->getMaximum(); value += 1.0)
        {
            control->setValue (value, juce::sendNotificationSync);   // as a click does: owners rebuild their menus
            SCOPED_TRACE (describeControl (*control, value).toStdString());
            // A display bound to no parameter shows the item of its menu that its owner ticks.
            juce::String caption = bound ? control->getTextFromValue (value) : juce::String();
            for (juce::PopupMenu::MenuItemIterator items (control->getMenu()); ! bound && items.next();)
                if (items.getItem().itemID == juce::roundToInt (value) + 1)
                    caption = items.getItem().text;
            caption = caption.toUpperCase();
            const auto drawn = tessel::test::drawnGlyphs (*control);
            const auto found = tessel::test::findText (drawn, caption);
            ASSERT_TRUE (found.has_value()) << caption << " is not drawn whole";
            EXPECT_TRUE (control->getLocalBounds().toFloat().contains (found->box)) << caption << " leaves the screen";
            // The up and down arrows have the right of the screen to themselves (from 0.8 of
            // its width, less half their stroke): the text keeps a gap to them.
            const float arrowsLeft = 0.8f * (float) control->getWidth() - 0.015f * (float) control->getHeight();
            EXPECT_LE (found->box.getRight(), arrowsLeft - 4.0f) << caption << " touches the arrows";
            // Lines break between words: each word stands on one line.
            for (const auto& word : juce::StringArray::fromTokens (caption, " ", {}))
            {
                const auto wordFound = tessel::test::findText (drawn, word);
                ASSERT_TRUE (wordFound.has_value()) << word;
                EXPECT_LE (wordFound->box.getHeight(), drawn[wordFound->end - 1].fontHeight) << word << " is broken across lines";
            }
        }
    }
}

TEST_F (FrontPanelWithoutSkin, ButtonsShowReadableCaptionsInsideTheirBoxes)
{
    for (auto* button : every<tessel::gui::ImageButton>())
    {
        SCOPED_TRACE (button->getName().toStdString());
        const auto& standIn = button->getStandIn();
        EXPECT_TRUE (standIn.symbol != nullptr || standIn.offText.isNotEmpty() || button->getButtonText().isNotEmpty())
            << "says what it does";
        for (const bool on : { false, true })
        {
            button->setToggleState (on, juce::dontSendNotification);
            const auto drawn = tessel::test::drawnGlyphs (*button);
            // The table editor's buttons under the wave displays say what they open; the
            // others show their own caption for the state, whole.
            if (button->getName().startsWith ("edit "))
            {
                EXPECT_TRUE (tessel::test::findText (drawn, button->getName().contains ("LFO") ? "EDIT LFO" : "EDIT WT").has_value());
            }
            else if (standIn.offText.isNotEmpty())
            {
                const auto caption = on && standIn.onText.isNotEmpty() ? standIn.onText : standIn.offText;
                EXPECT_TRUE (tessel::test::findText (drawn, caption).has_value()) << caption;
            }
            for (const auto& glyph : drawn)
            {
                EXPECT_TRUE (button->getLocalBounds().toFloat().contains (glyph.box)) << glyph.box.toString();
                EXPECT_GE (glyph.fontHeight, 7.0f);
                EXPECT_GE (glyph.horizontalScale, 0.7f);
            }
        }
    }
}

// Each wheel's bar shows where the wheel stands, at its lowest value too: the bend wheel
// at rest fills to the middle, the mod wheel at 0 lights its bottom edge.
TEST_F (FrontPanelWithoutSkin, WheelsShowTheirLevelAtEveryValue)
{
    auto& perf = panel->performancePanel;
    const auto lit = tessel::gui::fallback::orange.getARGB();
    struct Case
    {
        juce::Slider* wheel;
        double value;
        float litUpTo;   // the part of the height, from the bottom, that must be lit
    };
    const Case cases[] = {
        { &perf.pitchBend, 0.0, 0.45f },
        { &perf.modWheel, 0.0, 0.0f },
        { &perf.modWheel, 63.5, 0.45f },
        { &perf.modWheel, 127.0, 0.97f },
    };
    for (const auto& c : cases)
    {
        c.wheel->setValue (c.value, juce::dontSendNotification);
        SCOPED_TRACE (describeControl (*c.wheel, c.value).toStdString());
        const auto image = tessel::test::paintComponent (*c.wheel);
        const int x = image.getWidth() / 2, bottom = image.getHeight() - 3;
        EXPECT_EQ (tessel::test::argbAt (image, x, bottom), lit) << "the bottom edge";
        EXPECT_EQ (tessel::test::argbAt (image, x, bottom - juce::roundToInt (c.litUpTo * (float) (bottom - 2))), lit);
        if (c.value < c.wheel->getMaximum())
        {
            EXPECT_NE (tessel::test::argbAt (image, x, 3), lit) << "the top";
        }
    }
}
