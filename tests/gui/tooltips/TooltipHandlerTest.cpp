// The value tips: where the tip goes and how wide it is, what a typed value does, when a
// parameter change shows the tip (and when it must not), the macro text, and the
// hand-over of changes from threads other than the message thread.

#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "gui/tooltips/TooltipHandler.h"
#include "model/macros/MacroManager.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/ParameterLayoutHost.h"
#include "tests/support/MouseClicks.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using tessel::gui::TooltipClient;
using tessel::gui::TooltipHandler;

namespace
{
struct Control : juce::Component, TooltipClient
{
    Control (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        // Name and parameter share one ID, which is also the key under which the handler lists
        // this client.
        component = this;
        parameter = tree.getParameter (id);
        setName (id);
    }
};

struct Tips : testing::Test
{
    tessel::ParameterLayoutHost host;
    Zen_LookAndFeel lookAndFeel;
    juce::Component root;
    std::unique_ptr<TooltipHandler> handler;
    std::unique_ptr<Control> freq, volume;

    void SetUp() override
    {
        root.setLookAndFeel (&lookAndFeel);
        root.setBounds (0, 0, 1000, 700);
        freq = std::make_unique<Control> (host.state, "FilterFreq");
        volume = std::make_unique<Control> (host.state, "Volume");
        freq->setBounds (200, 300, 100, 100);
        volume->setBounds (930, 650, 60, 40);
        root.addAndMakeVisible (*freq);
        root.addAndMakeVisible (*volume);
        root.addToDesktop (0);
        root.setVisible (true);
        // The handler is given root but not the controls, so these have to be children of root
        // before registerAllClients runs.
        handler = std::make_unique<TooltipHandler> (root, host.state, host.getParameters());
        handler->registerAllClients();
    }

    void TearDown() override
    {
        // The handler works on root and the host's state, so it goes first; root then lets go of
        // the look-and-feel while both still exist.
        handler.reset();
        root.removeFromDesktop();
        root.setLookAndFeel (nullptr);
    }

    TooltipHandler::Tip& tip() { return handler->getTip(); }

    void press (juce::Component& c, int clicks = 1)
    {
        // The event goes straight to the handler with the control as its component, so no real
        // mouse takes part.
        handler->mouseDown (tessel::test::mouse::event (c, { 5, 5 }, { 5, 5 }, true, clicks, false));
    }
    void release (juce::Component& c)
    {
        handler->mouseUp (tessel::test::mouse::event (c, { 5, 5 }, { 5, 5 }, false, 1, false));
    }

    void setFromHost (const char* id, float normalised)
    {
        // The change travels through the parameter and the tree to the handler on the calling
        // thread. From the message thread, the tip has reacted by the time this returns.
        host.state.getParameter (id)->setValueNotifyingHost (normalised);
    }
};

TEST_F (Tips, TipSitsBesideTheControlAndStaysInsideTheFrontPanel)
{
    press (*freq);
    EXPECT_TRUE (tip().isVisible());
    // The control's bottom-right corner is at (300, 400), and the tip starts 10 pixels inside it
    // on both axes.
    EXPECT_EQ (tip().getPosition(), juce::Point<int> (290, 390));
    EXPECT_EQ (tip().getHeight(), 57);
    EXPECT_EQ (handler->getCurrentClient(), freq.get());

    // Near the bottom-right corner the tip is moved left and up, wholly inside.
    press (*volume);
    EXPECT_TRUE (root.getLocalBounds().contains (tip().getBounds()));
    // This control's corner is at (990, 690), so the same rule would put the tip at (980, 680),
    // and its height of 57 would take it down to 737. It is pushed back until its edges meet those
    // of root at 1000 and 700.
    EXPECT_EQ (tip().getRight(), 1000);
    EXPECT_EQ (tip().getBottom(), 700);
}

TEST_F (Tips, TipShowsItsBoxAndOutlineUnderTheValueText)
{
    // As on the front panel: its look-and-feel is the default one, whose tooltip colours
    // the box takes.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    press (*freq);
    const auto image = tessel::test::paintComponent (tip());
    // The default is global to the process and this look-and-feel dies with the fixture, so it is
    // cleared before the ASSERT below can leave the test early.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    const int w = image.getWidth(), h = image.getHeight();
    ASSERT_GT (w, 20);
    using tessel::test::argb;
    using tessel::test::pixel;
    EXPECT_EQ (pixel (image, w / 2, 0), argb (0xff808080)) << "outline";
    EXPECT_EQ (pixel (image, 0, h / 2), argb (0xff808080)) << "outline";
    EXPECT_EQ (pixel (image, 3, h / 2), argb (0xff363333)) << "box, left of the centred text";
    EXPECT_EQ (pixel (image, w / 2, 3), argb (0xff363333)) << "box, above the text";
}

TEST_F (Tips, WidthIsTheTextWidthTimesOnePointTwoWithAMinimum)
{
    const auto font = tip().label.getFont();
    const auto widthFor = [&] (const juce::String& text)
    {
        // Without a parameter the client takes its text from the tree's property, so the tip shows
        // exactly the given string and its width can be predicted.
        freq->parameter = nullptr;
        freq->tree = juce::ValueTree ("t");
        freq->propertyKey = "v";
        freq->tree.setProperty ("v", text, nullptr);
        handler->showTooltipFor (*freq);
        return tip().getWidth();
    };

    EXPECT_EQ (widthFor ("1"), 45);
    const juce::String longText ("a rather long value text");
    // The text width is rounded up before the factor is applied, and the product then goes to the
    // nearest pixel: 120.3 becomes 121, then 145.2, then 145. Without the first step it would be
    // 144.
    EXPECT_EQ (widthFor (longText), juce::roundToInt (1.2 * std::ceil (font.getStringWidthFloat (longText))));
    EXPECT_EQ (tip().label.getText(), longText);
}

TEST_F (Tips, ClientTextIsTheParameterTextFollowedByItsUnit)
{
    auto& p = *host.state.getParameter ("FilterFreq");
    EXPECT_EQ (freq->getTooltipText(), p.getText (p.getValue(), 6) + p.getLabel());

    // Without a parameter: the tree's property, through the converter when there is one.
    Control plain (host.state, "FilterFreq");
    plain.parameter = nullptr;
    EXPECT_EQ (plain.getTooltipText(), "");
    plain.tree = juce::ValueTree ("t");
    plain.propertyKey = "v";
    plain.tree.setProperty ("v", 3, nullptr);
    // The converter serves the display only: 3 reads as 30 st, but the 4.25 typed below is stored
    // as 4.25, not divided by 10.
    plain.valueToText = [] (double v) { return juce::String (v * 10.0) + " st"; };
    EXPECT_EQ (plain.getTooltipText(), "30 st");
    plain.setValueFromText ("4.25");
    EXPECT_FLOAT_EQ (static_cast<float> (plain.tree["v"]), 4.25f);
}

TEST_F (Tips, TypedTextIsCleanedAndAcceptedOnlyAsANumber)
{
    struct Case
    {
        const char* typed;
        const char* cleaned;
        bool accepted;
    };
    // Cleaning and acceptance are separate steps. A trailing unit and outer spaces go, while note
    // values keep their t or D. "1/8 t" keeps its inner space and is then refused, as are 1.2.3
    // and a lone minus; abc cleans to an empty string, which is refused too.
    const Case cases[] = {
        { "440 Hz", "440", true },   { "1/8t", "1/8t", true },  { "1/8 t", "1/8 t", false },
        { "abc", "", false },        { " -12.5 ", "-12.5", true }, { "3/16D", "3/16D", true },
        { "1.2.3", "1.2.3", false }, { "-", "-", false },        { "250 ms", "250", true },
    };
    for (const auto& c : cases)
    {
        const auto cleaned = TooltipHandler::cleanTypedText (c.typed);
        EXPECT_EQ (cleaned, c.cleaned) << c.typed;
        EXPECT_EQ (TooltipHandler::isAcceptedText (cleaned), c.accepted) << c.typed;
    }
}

TEST_F (Tips, ATypedValueReachesTheParameterAndARejectedOneChangesNothing)
{
    auto& p = *host.state.getParameter ("FilterFreq");
    press (*freq);
    release (*freq);

    handler->applyTypedText ("440 Hz");
    // The expected value comes from the parameter's own conversion, so the test doesn't depend on
    // its range. The next check rules out that the value simply stayed at its default.
    EXPECT_FLOAT_EQ (p.getValue(), p.getValueForText ("440"));
    EXPECT_NE (p.getValue(), p.getDefaultValue());

    const auto before = p.getValue();
    handler->applyTypedText ("abc");
    handler->applyTypedText ("4 40");
    EXPECT_EQ (p.getValue(), before);
}

TEST_F (Tips, AParameterChangeShowsTheTipAfterAShowDelayThenTimesOut)
{
    handler->setTimeout (5000);
    setFromHost ("FilterFreq", 0.3f);

    EXPECT_TRUE (tip().isVisible());
    // Two timers work in turn: the show delay runs while values keep coming, and the time-out
    // starts only when that delay has ended.
    EXPECT_TRUE (handler->isShowDelayRunning());
    EXPECT_FALSE (handler->isTimerRunning()) << "the time-out waits for the value to rest";

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return handler->isTimerRunning(); }));

    // Continued automation starts the delay again and holds the time-out back.
    setFromHost ("FilterFreq", 0.31f);
    EXPECT_TRUE (handler->isShowDelayRunning());
    EXPECT_FALSE (handler->isTimerRunning());

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return handler->isTimerRunning(); }));
    EXPECT_EQ (handler->getTimerInterval(), 5000);
    EXPECT_TRUE (tip().isVisible());
}

TEST_F (Tips, MouseReleaseStartsTheTimeoutAndAPressElsewhereHidesTheTip)
{
    handler->setTimeout (5000);
    press (*freq);
    EXPECT_FALSE (handler->isShowDelayRunning()) << "a held control shows at once";
    // While the mouse holds a control, parameter changes do not move the tip.
    setFromHost ("Volume", 0.2f);
    EXPECT_EQ (handler->getCurrentClient(), freq.get());

    release (*freq);
    EXPECT_TRUE (handler->isTimerRunning());
    EXPECT_EQ (handler->getTimerInterval(), 5000);

    press (root);
    EXPECT_FALSE (tip().isVisible());
}

TEST_F (Tips, NoTipDuringAPatchLoad)
{
    // The processor only supplies a patch manager to pass on; the parameters and the handler
    // remain those of the fixture.
    Zentrova3AudioProcessor processor;
    auto& manager = processor.patchManager;
    handler->patchAboutToChange (manager);
    for (auto* id : { "FilterFreq", "Volume" })
        setFromHost (id, 0.77f);
    EXPECT_FALSE (tip().isVisible());

    handler->patchChanged (manager);
    setFromHost ("FilterFreq", 0.5f);
    EXPECT_TRUE (tip().isVisible());
}

TEST_F (Tips, ChangesFromPlainThreadsReachTheTipOnTheNextTickWithoutAllocating)
{
    // As a host's automation thread does: the parameter tells the tree, the tree the handler.
    auto& parameter = *host.state.getParameter ("FilterFreq");
    EXPECT_FALSE (handler->isQueueTimerRunning()) << "an idle handler runs no queue timer";
    // Starts at -1 so that a count which was never taken cannot pass for zero.
    long allocations = -1;
    std::thread automation ([&]
    {
        tessel::test::AllocationCounter counter;
        // The values run from 0.002 to 0.2, a new one at each step, so all 100 calls are changes.
        // The queue holds one entry for each, although the identifier is the same.
        for (int i = 1; i <= 100; ++i)
            parameter.setValueNotifyingHost (0.002f * float (i));
        allocations = counter.count();
    });
    automation.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (tip().isVisible()) << "nothing is drawn off the message thread";
    EXPECT_EQ (handler->pendingIds(), 100u);

    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tip().isVisible(); }));
    EXPECT_EQ (handler->getCurrentClient(), freq.get());
    EXPECT_EQ (handler->pendingIds(), 0u);

    // The queue timer stops on the first tick that finds nothing, and a later change from
    // the host's thread still arrives.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! handler->isQueueTimerRunning(); }));
    handler->hideTooltip();
    std::thread ([&] { parameter.setValueNotifyingHost (0.5f); }).join();
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return tip().isVisible(); }));
    EXPECT_EQ (tip().label.getText(), freq->getTooltipText());
}

TEST_F (Tips, SeveralHostThreadsMayPostAtOnce)
{
    constexpr int threads = 4, perThread = 1000;
    const juce::String ids[] = { "FilterFreq", "Volume" };
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&, t] {
            // Posting straight to the handler skips the parameters, so the number of posts is
            // exact: 4 threads with 1000 each, two threads to an identifier, make 4000 entries.
            // They must fit into queueSlots for none to be dropped.
            for (int i = 0; i < perThread; ++i)
                handler->parameterChanged (ids[t % 2], 0.5f);
        });
    for (auto& w : writers)
        w.join();

    EXPECT_EQ (handler->pendingIds(), size_t (threads * perThread));
    EXPECT_EQ (handler->droppedIds(), 0);
    handler->drainQueue();
    EXPECT_EQ (handler->pendingIds(), 0u);
    EXPECT_TRUE (tip().isVisible());

    // A full ring drops what does not fit, and takes identifiers again once drained.
    std::thread ([&] {
        // These come from another thread because a change on the message thread shows the tip
        // directly. Ten more than the ring holds are posted, hence the ten dropped.
        for (size_t i = 0; i < TooltipHandler::queueSlots + 10; ++i)
            handler->parameterChanged (ids[1], 0.1f);
    }).join();
    EXPECT_EQ (handler->pendingIds(), TooltipHandler::queueSlots);
    EXPECT_EQ (handler->droppedIds(), 10);
    handler->drainQueue();
    EXPECT_EQ (handler->pendingIds(), 0u);
}

TEST_F (Tips, AMacroAmountShowsTheMacroTextUntilTheNextPress)
{
    tessel::MacroManager macros (host.state);
    handler->setMacroManager (&macros);
    auto& macro = *macros.getMacroParameter ("macro1");
    macro.addMapping ("FilterFreq");
    auto& p = *host.state.getParameter ("FilterFreq");
    p.setValueNotifyingHost (0.25f);
    tessel::test::pumpFor (250);

    macro.setMappingAmount ("FilterFreq", 0.5f);
    ASSERT_TRUE (handler->isMacroTextActive());
    // The macro text tells where the macro at full would take the parameter: 0.25 + 0.5 = 0.75.
    EXPECT_EQ (handler->getMacroText(), "M1: " + p.getText (0.75f, 10));
    EXPECT_EQ (tip().label.getText(), handler->getMacroText());

    // A typed value while the macro text shows sets the macro's amount so the parameter
    // lands there with the macro at full.
    handler->applyTypedText (p.getText (0.5f, 10));
    // The typed target of 0.5 less the parameter's own 0.25 leaves an amount of 0.25. The
    // tolerance covers what the shortened text loses in rounding.
    EXPECT_NEAR (macro.getMappingAmount ("FilterFreq"), 0.25f, 0.01f);
    EXPECT_NEAR (p.getValue(), 0.25f, 1.0e-6f) << "the parameter itself stays";

    press (root);
    EXPECT_FALSE (handler->isMacroTextActive());
    press (*freq);
    EXPECT_EQ (tip().label.getText(), freq->getTooltipText());
}

TEST_F (Tips, ADestroyedClientIsForgotten)
{
    press (*freq);
    release (*freq);
    // The test makes no call to the handler here: destroying the client must by itself clear the
    // current client and the entry in the lookup.
    freq.reset();
    EXPECT_EQ (handler->getCurrentClient(), nullptr);
    EXPECT_EQ (handler->clients()->byKey.count ("FilterFreq"), 0u);

    // A plain thread is used because its changes are the ones that get queued, so a count of zero
    // shows that the identifier was turned away.
    std::thread ([&] { handler->parameterChanged ("FilterFreq", 0.2f); }).join();
    EXPECT_EQ (handler->pendingIds(), 0u) << "an identifier without clients is not queued";
}
}
