// The front panel as a whole: where every section sits and in which order, the keyboard,
// the user settings it applies to the tips and the sliders, the shared table-editor
// window, and the default look-and-feel with two front panels open.

#include "tests/editor/frontpanel/FrontPanelTestSupport.h"
#include "gui/widgets/PopupDisplay.h"
#include "gui/slider/Slider.h"
#include "model/settings/SettingsIds.h"
#include "tests/support/DrawnGlyphs.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/TestEnvironment.h"

namespace ids = tessel::settings::ids;
using tessel::test::FrontPanel;

namespace
{
// Compares the live panel with the table Zen_GUI::placements, then checks the stacking separately,
// because bounds alone say nothing about which of two overlapping sections is in front.
TEST_F (FrontPanel, SectionsSitInTheirDesignRectanglesInTheirZOrder)
{
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 2600, 1200));
    EXPECT_EQ (panel->getName(), "pluginGUI");

    // The keys have to equal the child names used in the placements table. at() throws on a name
    // this map lacks, so a placement without an entry fails the test instead of being skipped.
    const std::map<juce::String, juce::Component*> byName {
        { "reverb", &panel->reverbPanel },         { "delay", &panel->delayPanel },
        { "chorus", &panel->chorusPanel },         { "keyboard", &panel->getKeyboard() },
        { "oscillators", &panel->oscPanel },       { "arpeggiator", &panel->arpPanel },
        { "chord", &panel->chordPanel },           { "modulation/glide/mix", &panel->modGlideMixPanel },
        { "aux/pitch modulation", &panel->auxPitchModPanel }, { "filter/LFO", &panel->filterLfoPanel },
        { "envelopes", &panel->envPanel },         { "expression", &panel->expressionPanel },
        { "performance", &panel->performancePanel }, { "macros", &panel->macroPanel },
    };
    for (const auto& placement : Zen_GUI::placements)
        EXPECT_EQ (byName.at (placement.child)->getBounds(), placement.bounds) << placement.child;

    const juce::Component* lowestFirst[] = { &panel->chorusPanel, &panel->reverbPanel, &panel->delayPanel,
                                             &panel->oscPanel, &panel->arpPanel, &panel->chordPanel,
                                             &panel->modGlideMixPanel, &panel->auxPitchModPanel,
                                             &panel->filterLfoPanel, &panel->envPanel, &panel->expressionPanel,
                                             &panel->macroPanel, &panel->performancePanel, &panel->getKeyboard() };
    // Child index 0 is the rearmost, so starting at -1 lets the first section pass. A component
    // that is not a direct child also reports -1 and fails the comparison, whatever came before
    // it.
    int previous = -1;
    for (auto* c : lowestFirst)
    {
        const auto index = panel->getIndexOfChildComponent (c);
        EXPECT_GT (index, previous) << c->getName();
        previous = index;
    }
}

TEST_F (FrontPanel, KeyboardShowsNotes48To96WithTwentyNineWhiteKeysAcrossItsWidth)
{
    auto& keyboard = panel->getKeyboard();
    EXPECT_EQ (keyboard.getRangeStart(), 48);
    EXPECT_EQ (keyboard.getRangeEnd(), 96);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 48);
    // 48 to 96 inclusive is 49 notes: four octaves of seven white keys plus the top C make 29,
    // each about 56.66 pixels wide.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 1643.0f / 29.0f);
    // The right edge of the top key meets the right edge of the keyboard, so no strip is left over
    // and no key is cut off.
    EXPECT_FLOAT_EQ (keyboard.getKeyStartPosition (96) + keyboard.getKeyWidth(), 1643.0f);
    EXPECT_EQ (keyboard.findColour (juce::MidiKeyboardComponent::textLabelColourId).getAlpha(), 0);
}

TEST_F (FrontPanel, UserSettingsReachTheTipsAndEveryNestedSlider)
{
    processor.userSettings->setProperty (ids::timeoutLength, 4, nullptr);
    // Read without pumping messages, so the handler has to take the setting over within
    // setProperty. The stored 4 is not the time itself; it comes out as 5000.
    EXPECT_EQ (panel->getTooltipHandler().getTimeout(), 5000);

    // A slider two levels down in a section.
    juce::Component holder;
    // The slider is already in the tree when the settings change below, so the test covers the
    // push to existing descendants through a plain component that knows nothing of settings.
    tessel::gui::Slider nested;
    holder.addAndMakeVisible (nested);
    panel->filterLfoPanel.addAndMakeVisible (holder);

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // The settings hold a number that selects the key: 2 makes Alt the stepped modifier and no
    // longer Ctrl, while 0 makes Ctrl the macro modifier. Each slider test function is replaced to
    // match.
    processor.userSettings->setProperty (ids::steppedVcoTuneModifier, 2, nullptr);
    EXPECT_TRUE (nested.steppedModifierTest (alt));
    EXPECT_FALSE (nested.steppedModifierTest (ctrl));
    processor.userSettings->setProperty (ids::macroAmountAdjustmentModifier, 0, nullptr);
    EXPECT_TRUE (nested.macroModifierTest (ctrl));

    // The holder is a local and the panel lives on until TearDown, so it is taken out before it
    // goes out of scope.
    panel->filterLfoPanel.removeChildComponent (&holder);
}

TEST_F (FrontPanel, TheTableEditorKeepsItsGridAcrossClosingAndReopening)
{
    // A reference to the panel's owning pointer, not a copy of its value, so the checks below see
    // it turn null on closing and filled again on reopening.
    auto& window = panel->getTableEditorWindow();
    auto& lfo2 = panel->filterLfoPanel.lfo2Screen;
    auto& osc1 = panel->oscPanel.osc1Screen;

    // Not at the last waveform: the click is ignored.
    lfo2.editClicked();
    EXPECT_EQ (window, nullptr);

    setToEnd ("LFO2Waveform");
    setToEnd ("Osc1Waveform");
    // The waveform changes reach the screens through the message loop. Without this pump the click
    // could still be judged by the old waveform and ignored.
    tessel::test::pumpFor (20);
    lfo2.editClicked();
    ASSERT_NE (window, nullptr);
    // Kept only to show that the second click reuses the window. It dangles once the window
    // closes, so it must not be used after that.
    auto* first = window.get();
    EXPECT_EQ (window->getParentComponent(), panel.get());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (1300, 600));
    EXPECT_EQ (window->getTableEditor().getCurrentPage(), 3);

    // A second screen's click switches the open window's page.
    osc1.editClicked();
    EXPECT_EQ (window.get(), first);
    EXPECT_EQ (window->getTableEditor().getCurrentPage(), 0);

    // The edits go to the page on show and to page 2, which neither click opened, so the kept
    // state has to cover more than the current page.
    window->getTableEditor().getPage (0).setGridColumns (16);
    window->getTableEditor().getPage (2).setGridRows (4);
    window->closeButton.triggerClick();
    // triggerClick only posts the click, so the window goes away later, in the message loop. The
    // assertion after the wait catches a timeout.
    tessel::test::pumpUntil ([&] { return window == nullptr; }, 1000);
    ASSERT_EQ (window, nullptr);
    // The grid survives because the panel holds this state itself; the window is rebuilt from it
    // on the next click.
    EXPECT_TRUE (panel->getTableEditorState().isValid());

    lfo2.editClicked();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTableEditor().getPage (0).getGridColumns(), 16);
    EXPECT_EQ (window->getTableEditor().getPage (2).getGridRows(), 4);
    EXPECT_EQ (window->getBounds().getCentre(), juce::Point<int> (1300, 600));
}

TEST_F (FrontPanel, TwoFrontPanelsShareTheDefaultLookAndFeelUntilTheLastCloses)
{
    auto second = std::make_unique<Zen_GUI> (context);
    auto* ours = dynamic_cast<Zen_LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (ours, nullptr);

    // The panel opened first closes first. If every panel installed and removed the default on its
    // own, this would pull it from under the second one.
    panel.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), ours) << "the other editor keeps its styling";
    EXPECT_EQ (&second->getLookAndFeel(), ours);

    // A component made anywhere without a look-and-feel of its own draws with it.
    juce::Label anywhere;
    EXPECT_EQ (&anywhere.getLookAndFeel(), ours);

    second.reset();
    // Asks for the type and not the address, so a newly made Zen_LookAndFeel left as the default
    // would fail as well.
    EXPECT_EQ (dynamic_cast<Zen_LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (FrontPanel, SectionsLayOutOnTheDesignGridWhereverTheyArePlaced)
{
    // knobArea and displayArea convert design coordinates through the front panel.
    auto& section = panel->filterLfoPanel;
    // A knob's area starts 45 left of and 33 above its design point: 996 - 45 = 951 and 391 - 33 =
    // 358.
    EXPECT_EQ (panel->getLocalArea (&section, section.knobArea ({ 996, 391 })).getTopLeft(), juce::Point<int> (951, 358));
    section.setTopLeftPosition (500, 100);
    // The section has moved but the panel position has not, so the local area must be worked out
    // from the section's current place on each call.
    EXPECT_EQ (panel->getLocalArea (&section, section.knobArea ({ 996, 391 })).getTopLeft(), juce::Point<int> (951, 358));
    EXPECT_EQ (panel->getLocalArea (&section, section.displayArea ({ 996, 109 })),
               juce::Rectangle<int> (954, 75, 85, 62));
}

TEST_F (FrontPanel, TransformChangedSetsEveryPopupDisplaysMenuItemHeight)
{
    juce::Component holder;
    tessel::gui::PopupDisplay nested;
    holder.addAndMakeVisible (nested);
    panel->envPanel.addAndMakeVisible (holder);

    panel->envPanel.transformChanged (juce::AffineTransform::scale (0.6f));
    // The height follows the scale from 50 at full size: 50 x 0.6 = 30.
    EXPECT_EQ (nested.itemHeight, 30);
    panel->envPanel.transformChanged (juce::AffineTransform::scale (1.0f));
    EXPECT_EQ (nested.itemHeight, 50);

    panel->envPanel.removeChildComponent (&holder);
}
}

TEST_F (FrontPanel, TheValueTipsEditFieldShowsTheValueSelectedReadablyWhereTheTipShowedIt)
{
    panel->addToDesktop (0);   // in a window, where the edit field can take the keyboard
    panel->setVisible (true);
    auto& knob = panel->filterLfoPanel.frequency;
    auto& handler = panel->getTooltipHandler();
    handler.showTooltipFor (knob);
    auto& tip = handler.getTip();
    ASSERT_TRUE (tip.isVisible());
    // Joins the boxes of all drawn glyphs. The first glyph replaces the empty start rectangle, so
    // the origin cannot stretch the result; no glyphs at all give an empty box.
    const auto box = [] (const std::vector<tessel::test::DrawnGlyph>& glyphs)
    {
        juce::Rectangle<float> r;
        for (const auto& g : glyphs)
            r = r.isEmpty() ? g.box : r.getUnion (g.box);
        return r;
    };
    const auto shown = box (tessel::test::drawnGlyphs (tip));
    ASSERT_FALSE (shown.isEmpty());

    // A click on the tip opens its edit field with the whole value selected.
    const juce::Point<int> at (tip.getWidth() / 2, tip.getHeight() / 2);
    // Component declares the mouse handlers public, so a call through the base reaches the label's
    // overrides whatever access the label gives them.
    auto& label = static_cast<juce::Component&> (tip.label);
    label.mouseDown (tessel::test::mouse::event (label, at, at, true, 1, false));
    label.mouseUp (tessel::test::mouse::event (label, at, at, false, 1, false));
    auto* field = tip.label.getCurrentTextEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, tip.label.getText().length()));

    // The value stays where the tip showed it.
    const auto editing = box (tessel::test::drawnGlyphs (tip));
    EXPECT_NEAR (editing.getCentreY(), shown.getCentreY(), 1.0) << editing.toString() << " / " << shown.toString();
    EXPECT_NEAR (editing.getCentreX(), shown.getCentreX(), 2.0) << editing.toString() << " / " << shown.toString();

    // The selected text reads at the contrast body text needs (4.5 : 1).
    const auto luminance = [] (juce::Colour c)
    {
        // Turns a gamma-encoded channel into linear light, as the sRGB luminance formula needs;
        // very dark values use the straight part of the curve.
        const auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear (c.getFloatRed()) + 0.7152f * linear (c.getFloatGreen()) + 0.0722f * linear (c.getFloatBlue());
    };
    // The highlight may be translucent, so it is laid over the field's background first, and the
    // text colour over that result. The contrast is then measured between the colours really seen.
    const auto behind = field->findColour (juce::TextEditor::backgroundColourId)
                            .overlaidWith (field->findColour (juce::TextEditor::highlightColourId));
    const auto text = behind.overlaidWith (field->findColour (juce::TextEditor::highlightedTextColourId));
    // Sorted by luminance so the ratio is at least 1 for light text on dark and for dark on light;
    // black against white gives 1.05 / 0.05 = 21.
    const auto lighter = std::max (luminance (behind), luminance (text)), darker = std::min (luminance (behind), luminance (text));
    EXPECT_GE ((lighter + 0.05f) / (darker + 0.05f), 4.5f);
    // Passing true discards the editor's contents, so closing it does not write a value back. The
    // field pointer is dead after this.
    tip.label.hideEditor (true);
    panel->removeFromDesktop();
}
