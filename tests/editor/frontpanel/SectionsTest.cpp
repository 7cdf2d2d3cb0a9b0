// The sections of the front panel: every control where the design puts it, bound to a
// real parameter with MIDI learn and value tips, and the behaviours beyond binding
// (re-bound knobs, the clocked LFO rate, linked echo knobs, the reverb preset chooser,
// stepped detune).

#include "gui/macros/MacroGuiStateIds.h"
#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "gui/skin/ArchiveImageSource.h"
#include "model/settings/SettingsIds.h"
#include "tests/editor/frontpanel/FrontPanelTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <cmath>

namespace ids = tessel::settings::ids;

namespace
{
// The front panel drawn with the build's own skin, so buttons and switches have their
// natural sizes.
struct Sections : tessel::test::FrontPanel
{
    void SetUp() override
    {
        // The archive is chosen before the panel is built, because the image-based controls take
        // their sizes from it. In the opposite order they would be built from the default archive.
        tessel::ArchiveImageSource::useArchive (juce::File (ZEN_BINARY_DIR "/skin/data.cpt5"));
        FrontPanel::SetUp();
    }
    void TearDown() override
    {
        // The panel goes first, while its skin is still in use, and then the default archive is
        // restored. The source is shared by the whole process, so later tests would otherwise
        // inherit this one.
        FrontPanel::TearDown();
        tessel::ArchiveImageSource::useArchive (tessel::ArchiveImageSource::defaultArchive());
    }
};

// Says what a place's x and y mean: the design point that a knob or display is set around, or the
// top left corner of a control sized by its image.
enum class Kind { knob, display, corner };
struct Place
{
    // Points into the fixture's panel and does not own it, so a place is valid only while that
    // panel lives.
    juce::Component* control;
    Kind kind;
    int x, y;
};

// Turns a design point into the rectangle the control should fill. A knob at 107, 250 gives 62,
// 217, 90 x 103, and a display at 107, 109 gives 65, 75, 85 x 62. A corner borrows the actual
// size, so only its position is compared.
juce::Rectangle<int> expectedArea (const Place& p, juce::Rectangle<int> actual)
{
    switch (p.kind)
    {
        case Kind::knob: return { p.x - 45, p.y - 33, 90, 103 };
        case Kind::display: return { p.x - 42, p.y - 34, 85, 62 };
        case Kind::corner: return actual.withPosition (p.x, p.y);
    }
    // Every kind returns above; this only gives the function a result on the path past the switch.
    return {};
}

TEST_F (Sections, EveryControlSitsWhereTheDesignPutsIt)
{
    auto& g = *panel;
    auto& osc = g.oscPanel;
    auto& mgm = g.modGlideMixPanel;
    auto& aux = g.auxPitchModPanel;
    auto& flt = g.filterLfoPanel;
    auto& env = g.envPanel;
    auto& exp = g.expressionPanel;
    auto& perf = g.performancePanel;
    auto& dly = g.delayPanel;
    auto& cho = g.chorusPanel;
    auto& rev = g.reverbPanel;
    auto& arp = g.arpPanel;
    auto& chd = g.chordPanel;
    using K = Kind;

    // All points are in panel coordinates, whichever section holds the control. inPanel converts
    // the actual bounds, so moving a section and laying its controls out to match leaves the table
    // valid.
    const Place places[] = {
        // oscillators
        { &osc.pulseWidth1, K::knob, 107, 250 }, { &osc.pulseWidth2, K::knob, 217, 250 },
        { &osc.lfoToTable1, K::knob, 107, 391 }, { &osc.lfoToTable2, K::knob, 217, 391 },
        { &osc.lfoToTable1Source, K::corner, 57, 450 }, { &osc.lfoToTable2Source, K::corner, 169, 450 },
        { &osc.osc2Octave, K::knob, 217, 532 }, { &osc.osc2Detune, K::knob, 217, 672 },
        { &osc.osc1Screen.getDisplay(), K::display, 107, 109 }, { &osc.osc2Screen.getDisplay(), K::display, 217, 109 },
        { &osc.osc1Screen.getEditButton(), K::corner, 63, 171 }, { &osc.osc2Screen.getEditButton(), K::corner, 174, 171 },
        // modulation, glide and mix
        { &mgm.bendUp, K::display, 551, 391 }, { &mgm.bendDown, K::display, 551, 532 },
        { &mgm.glideType, K::display, 551, 109 }, { &mgm.glideTime, K::knob, 551, 250 },
        { &mgm.oscMix, K::knob, 663, 109 }, { &mgm.noiseMix, K::knob, 663, 250 },
        { &mgm.ringMod, K::corner, 613, 382 }, { &mgm.noiseType, K::corner, 613, 331 },
        { &mgm.modWheelDestination, K::display, 441, 109 }, { &mgm.modWheelAmount, K::knob, 441, 250 },
        { &mgm.aftertouchDestination, K::display, 441, 391 }, { &mgm.aftertouchAmount, K::knob, 441, 532 },
        // auxiliary and pitch modulation
        { &aux.auxDestination, K::display, 773, 109 }, { &aux.auxEnvelope, K::knob, 773, 250 },
        { &aux.auxAmount, K::knob, 773, 391 }, { &aux.filterEnvToPitch, K::knob, 885, 391 },
        { &aux.lfoToPitch, K::knob, 885, 532 }, { &aux.auxLfoMix, K::knob, 773, 532 },
        { &aux.lfoToPitchSource, K::knob, 885, 672 }, { &aux.auxEnvSource, K::corner, 725, 310 },
        { &aux.pitchEnvSource, K::corner, 835, 450 }, { &aux.auxSum, K::corner, 725, 450 },
        { &aux.pitchSum, K::corner, 835, 591 },
        // LFOs and filter
        { &flt.lfo1.waveScreen.getDisplay(), K::display, 996, 109 }, { &flt.lfo1.waveScreen.getEditButton(), K::corner, 952, 171 },
        { &flt.lfo1TablePosition, K::knob, 996, 250 }, { &flt.lfo1.rate, K::knob, 996, 391 },
        { &flt.lfo1.intro, K::knob, 996, 532 }, { &flt.lfo1.sync, K::display, 996, 672 },
        { &flt.lfo1.retrigger, K::corner, 982, 724 },
        { &flt.lfo2.waveScreen.getDisplay(), K::display, 1107, 109 }, { &flt.lfo2.waveScreen.getEditButton(), K::corner, 1063, 171 },
        { &flt.lfo2TablePosition, K::knob, 1107, 250 }, { &flt.lfo2.rate, K::knob, 1107, 391 },
        { &flt.lfo2.intro, K::knob, 1107, 532 }, { &flt.lfo2.sync, K::display, 1107, 672 },
        { &flt.lfo2.retrigger, K::corner, 1093, 724 },
        { &flt.lfoToFilterSource, K::knob, 1218, 109 }, { &flt.lfoToFilter, K::knob, 1218, 250 },
        { &flt.filterSeparation, K::knob, 1218, 391 }, { &flt.filterType, K::display, 1329, 109 },
        { &flt.resonance, K::knob, 1329, 250 }, { &flt.frequency, K::knob, 1329, 391 },
        { &flt.keyboardTracking, K::knob, 1329, 532 }, { &flt.drive, K::knob, 1329, 672 },
        // envelopes
        { &env.triggering, K::display, 1551, 250 }, { &env.repeatRate, K::knob, 1662, 250 },
        { &env.gateTime, K::knob, 1774, 250 }, { &env.voiceMode, K::display, 1885, 250 },
        { &env.envToFilter, K::knob, 1440, 391 }, { &env.ampAttack, K::knob, 1551, 391 },
        { &env.ampDecay, K::knob, 1662, 391 }, { &env.ampSustain, K::knob, 1774, 391 },
        { &env.ampRelease, K::knob, 1885, 391 }, { &env.filterDelay, K::knob, 1440, 532 },
        { &env.filterAttack, K::knob, 1551, 532 }, { &env.filterDecay, K::knob, 1662, 532 },
        { &env.filterSustain, K::knob, 1774, 532 }, { &env.filterRelease, K::knob, 1885, 532 },
        { &env.unisonMode, K::display, 1996, 109 }, { &env.unisonDetune, K::knob, 1996, 250 },
        { &env.unisonSpread, K::knob, 1996, 391 }, { &env.glideSpread, K::corner, 1950, 521 },
        { &env.filterEnvSource, K::corner, 1391, 450 },
        // expression
        { &exp.velocityDestination, K::display, 1440, 672 }, { &exp.velocityAmount, K::knob, 1551, 672 },
        { &exp.expressionDestination, K::display, 1662, 672 }, { &exp.expressionAmount, K::knob, 1774, 672 },
        { &exp.panMode, K::display, 1885, 672 }, { &exp.panSpread, K::knob, 1996, 672 },
        // performance
        { &perf.volume, K::knob, 316, 940 }, { &perf.hold, K::corner, 276, 1096 },
        { &perf.octaveShift, K::corner, 270, 1011 },
        // echo
        { &dly.highpass, K::knob, 2270, 109 }, { &dly.lowpass, K::knob, 2270, 250 },
        { &dly.ducking, K::knob, 2270, 391 }, { &dly.lengthLeft, K::knob, 2380, 109 },
        { &dly.lengthRight, K::knob, 2491, 109 }, { &dly.feedbackLeft, K::knob, 2380, 250 },
        { &dly.feedbackRight, K::knob, 2491, 250 }, { &dly.mixLeft, K::knob, 2380, 391 },
        { &dly.mixRight, K::knob, 2491, 391 }, { dly.sync.get(), K::corner, 2402, 179 },
        { dly.crossfeed.get(), K::corner, 2425, 179 }, { dly.link.get(), K::corner, 2448, 179 },
        { &dly.stateButton, K::corner, 2220, 33 }, { &dly.lockButton, K::corner, 2519, 34 },
        // chorus
        { &cho.depth, K::knob, 2159, 109 }, { &cho.rate, K::knob, 2159, 250 }, { &cho.level, K::knob, 2159, 391 },
        { &cho.mode, K::corner, 2113, 170 }, { &cho.stateButton, K::corner, 2105, 33 },
        { &cho.lockButton, K::corner, 2198, 33 },
        // reverb
        { &rev.preDelay, K::knob, 2159, 532 }, { &rev.size, K::knob, 2270, 532 }, { &rev.decay, K::knob, 2380, 532 },
        { &rev.preset, K::display, 2491, 532 }, { &rev.modRate, K::knob, 2159, 672 },
        { &rev.modDepth, K::knob, 2270, 672 }, { &rev.damping, K::knob, 2380, 672 }, { &rev.mix, K::knob, 2491, 672 },
        { &rev.stateButton, K::corner, 2106, 764 }, { &rev.lockButton, K::corner, 2525, 764 },
        // arpeggiator and chord memory
        { &arp.mode, K::display, 329, 391 }, { &arp.order, K::corner, 280, 450 },
        { &arp.octaveDirection, K::display, 329, 532 }, { &arp.octaveMinus1, K::corner, 290, 593 },
        { &arp.octavePlus1, K::corner, 315, 593 }, { &arp.octavePlus2, K::corner, 340, 593 },
        { &arp.rate, K::knob, 329, 672 }, { &arp.lockButton, K::corner, 367, 765 },
        { &chd.memory, K::corner, 392, 639 }, { &chd.mode, K::corner, 392, 683 },
        { &chd.key, K::display, 552, 700 }, { &chd.lockButton, K::corner, 585, 765 },
    };

    for (const auto& p : places)
    {
        const auto actual = inPanel (*p.control);
        EXPECT_EQ (actual, expectedArea (p, actual)) << p.control->getName();
        if (p.kind == Kind::corner)
        {
            // The comparison above takes the size from the control itself, so a button whose image
            // failed to load would pass it with no size at all. This check catches that.
            EXPECT_FALSE (actual.isEmpty()) << p.control->getName() << " has its image's size";
        }
    }

    // The two wheels are equal in size and stand 9 pixels apart: 65 + 79 = 144, and the second
    // starts at 153.
    EXPECT_EQ (inPanel (perf.pitchBend), juce::Rectangle<int> (65, 907, 79, 224));
    EXPECT_EQ (inPanel (perf.modWheel), juce::Rectangle<int> (153, 907, 79, 224));
    // The chord key display lies inside its section.
    EXPECT_TRUE (chd.getLocalBounds().contains (chd.key.getBounds()));
    // The arpeggiator octave buttons lie 25 design pixels apart.
    EXPECT_EQ (arp.octavePlus1.getX() - arp.octaveMinus1.getX(), 25);
}

// Collects the face of each visible control and then searches a narrow band around it in the
// background image for caption-coloured pixels. The captions exist only as pixels, so no component
// bounds could show a collision.
TEST_F (Sections, CaptionsPrintedOnThePanelKeepClearOfEveryControl)
{
    // The skin prints the captions on the panel's background: pale grey ink on the dark
    // panel (the orange row marks are not captions).
    const auto background = tessel::ArchiveImageSource::shared().getImage (
        "3D/backgrounds/zentrova3_background_lfo_sync_screen_version.jpg");
    // Image pixels and panel coordinates are used interchangeably below, which holds only if both
    // have the same size. An image that did not load has empty bounds and stops the test here.
    ASSERT_EQ (background.getBounds(), panel->getLocalBounds());
    const auto isInk = [&] (int x, int y)
    {
        // The darkest channel decides. Pale grey such as 200, 200, 195 has a minimum of 195 and
        // counts as ink; an orange such as 240, 140, 30 has 30 and does not.
        const auto c = background.getPixelAt (x, y);
        return std::min ({ c.getRed(), c.getGreen(), c.getBlue() }) > 0x62;
    };

    // Each control's face, in panel coordinates: a knob's round collar (29 pixels from its
    // centre) with the end marks of its scale (from 29 to 33 at either end of its travel),
    // any other control whole. The distance of a pixel outside a face to it, in whole pixels
    // (1 for a neighbour).
    struct Face
    {
        juce::String name;
        // For a knob this is the 66 pixel square around its centre, twice the 33 pixels its scale
        // marks reach; for other controls it is the whole control.
        juce::Rectangle<int> box;
        bool knob;
        int distance (int x, int y) const
        {
            // getRight and getBottom lie one past the last pixel, hence the + 1. A box from 10
            // with width 5 gives 1 at x = 9 and at x = 15, and 0 at x = 14. The largest of the
            // four sides counts, so a result of 0 or less means inside.
            if (! knob)
                return std::max ({ box.getX() - x, x - box.getRight() + 1, box.getY() - y, y - box.getBottom() + 1 });
            const auto centre = box.getCentre().toFloat();
            // Half a pixel is added to measure from the pixel's centre and not from its corner.
            const juce::Point<float> point ((float) x + 0.5f, (float) y + 0.5f);
            auto d = centre.getDistanceFrom (point) - 29.0f;
            // Angles run clockwise from the top, so 1.25 pi points to the lower left and 2.75 pi,
            // a full turn past 0.75 pi, to the lower right.
            for (const float turns : { 1.25f, 2.75f })
            {
                const auto angle = turns * juce::MathConstants<float>::pi;
                const juce::Line<float> mark (centre.getPointOnCircumference (29.0f, angle), centre.getPointOnCircumference (33.0f, angle));
                juce::Point<float> nearest;
                // The mark counts as a stroke 1.5 pixels wide, so half of that comes off the
                // distance to its centre line. The smaller of the distances to collar and marks
                // wins.
                d = std::min (d, mark.getDistanceFromPoint (point, nearest) - 0.75f);
            }
            // Rounded up so that a pixel just outside the face, say 0.2 away, counts as 1, while
            // anything inside stays at 0 or below.
            return (int) std::ceil (d);
        }
    };
    std::vector<Face> faces;
    // A std::function because the lambda calls itself, and it can do so only through a variable
    // that already has a type.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // Skipping a hidden child skips everything below it too, so controls inside a hidden
            // parent are not measured.
            if (! child->isVisible() || child == &panel->getKeyboard())
                continue;
            const auto area = inPanel (*child);
            // Knobs are tested first because a knob is also a slider; the next branch would take
            // its full 90 x 103 area. The square is centred 45, 33 from the top left, the same
            // offsets expectedArea uses.
            if (dynamic_cast<Zen_Knob*> (child) != nullptr)
                faces.push_back ({ child->getName(), juce::Rectangle<int> (66, 66).withCentre (area.getPosition() + juce::Point<int> (45, 33)),
                                   true });
            else if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr)
                faces.push_back ({ child->getName(), area, false });
            // Runs for every visible child, whether or not it became a face, since sections and
            // other containers are no faces themselves but hold them.
            visit (*child);
        }
    };
    visit (*panel);
    // A walk that found few or no controls would make the loop below pass without checking
    // anything.
    ASSERT_GT (faces.size(), 120u);

    // Around every face, a band about as wide as the gap between a control and its own
    // caption holds no ink.
    constexpr int clearance = 5;
    for (const auto& face : faces)
    {
        // Clipped to the image so that no pixel outside it is read for controls near the panel's
        // edge.
        const auto around = face.box.expanded (clearance).getIntersection (background.getBounds());
        // Only distances 1 to 4 count: 0 and below is the control itself, where the background is
        // covered, and 5 is already far enough away.
        for (int y = around.getY(); y < around.getBottom(); ++y)
            for (int x = around.getX(); x < around.getRight(); ++x)
                if (const auto d = face.distance (x, y); d > 0 && d < clearance && isInk (x, y))
                {
                    ADD_FAILURE() << "a caption touches " << face.name << " (" << face.box.toString() << ") at " << x << ", " << y;
                    // break leaves only the inner loop; moving y to the end stops the outer one
                    // too, so each face reports one failure and not one per pixel.
                    y = around.getBottom();
                    break;
                }
    }
}

TEST_F (Sections, EveryMappableControlIsNamedAfterAParameterAndLearnsThroughTheManager)
{
    int mappable = 0, learning = 0;
    // Walks the whole panel, so a control added later is checked without being listed here.
    tessel::forEachDescendant<tessel::gui::MidiMappable_GUI_Base> (*panel, [&] (tessel::gui::MidiMappable_GUI_Base& m)
    {
        ++mappable;
        const auto name = m.owner.getName();
        EXPECT_EQ (m.overlay.overlayOpacity, 0.75f) << name;
        // A control without a manager cannot learn, which is right only if its name is no
        // parameter's. One that moves a parameter but was never given the manager fails here.
        if (m.manager == nullptr)
        {
            // Widgets that move no parameter: lock buttons, edit buttons, the preset chooser.
            EXPECT_EQ (processor.parameters.getParameter (name), nullptr) << name;
            // Leaves only the lambda, so the walk goes on with the next control.
            return;
        }
        ++learning;
        EXPECT_EQ (m.manager, &context.midiCC) << name;
        EXPECT_NE (processor.parameters.getParameter (name), nullptr) << name << " names no parameter";
    });
    // Loose bounds instead of exact counts: they catch a walk that finds nothing, or many controls
    // that lost their manager, without breaking each time a control is added.
    EXPECT_GT (learning, 120);
    EXPECT_LT (mappable - learning, 15);
}

TEST_F (Sections, KnobAndParameterMoveEachOtherAndTheTipFollows)
{
    auto& knob = panel->filterLfoPanel.frequency;
    auto& cutoff = parameter ("FilterFreq");

    // The position is given as 30% of the knob's travel and converted to a value. With a
    // synchronous notification the parameter has already moved when the next line reads it.
    knob.setValue (knob.proportionOfLengthToValue (0.3), juce::sendNotificationSync);
    EXPECT_NEAR (cutoff.getValue(), 0.3f, 1.0e-3f);

    cutoff.setValueNotifyingHost (0.8f);
    // In this direction the knob is updated through the message loop, so it has to run before the
    // knob is read.
    tessel::test::pumpFor (30);
    // Compared as a share of the travel, so the tolerance does not depend on the range or skew of
    // the parameter.
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.8, 1.0e-3);

    // The change reached the value tip too (the panel is not on screen, so it only counts
    // the knob among the tip's clients).
    EXPECT_GE (panel->getTooltipHandler().clients()->byKey.count ("FilterFreq"), 1u);
    // The tip is the parameter's own text of at most 10 characters, a space and its unit label.
    EXPECT_EQ (knob.getTooltipText(), cutoff.getText (cutoff.getValue(), 10) + " " + cutoff.getLabel());
}

TEST_F (Sections, KnobsFollowTheirWaveformOrDestination)
{
    auto setChoice = [&] (const char* id, float choice)
    {
        auto& p = parameter (id);
        // Hosts speak in normalised values, so the plain choice number is converted to the 0 to 1
        // range first.
        p.setValueNotifyingHost (p.convertTo0to1 (choice));
        tessel::test::pumpFor (20);
    };
    auto& tips = panel->getTooltipHandler();

    setChoice ("Osc2Waveform", 10.0f);
    // A knob carries the ID of the parameter it is bound to as its name, so the name shows the
    // re-binding.
    EXPECT_EQ (panel->oscPanel.pulseWidth2.getName(), "Osc2WavetablePosition");
    // Exactly one entry, so the knob was moved to its new key and not registered twice.
    EXPECT_EQ (tips.clients()->byKey.count ("Osc2WavetablePosition"), 1u) << "the tip finds the re-bound knob";
    setChoice ("Osc2Waveform", 3.0f);   // Pulse
    EXPECT_EQ (panel->oscPanel.pulseWidth2.getName(), "PulseWidth2");

    struct Case
    {
        const char* destination;
        float choice;
        // A reference to the knob itself: it stays the same object and only its parameter changes.
        Zen_Knob& knob;
        const char* expected;
    };
    const Case cases[] = {
        { "AftertouchDest", 10.0f, panel->modGlideMixPanel.aftertouchAmount, "AftertouchPitchAmount" },
        { "ModWheelDest", 1.0f, panel->modGlideMixPanel.modWheelAmount, "ModWheelFilterFreqAmount" },
        { "VelocityDest", 14.0f, panel->expressionPanel.velocityAmount, "KbdVelToRelease" },
        { "ExpressionDest", 12.0f, panel->expressionPanel.expressionAmount, "ExpressionAuxAmount" },
    };
    // Each destination has its own amount parameter, so the knob beside the chooser has to switch
    // to the one that fits. Macro features must be off on such a knob.
    for (const auto& c : cases)
    {
        setChoice (c.destination, c.choice);
        EXPECT_EQ (c.knob.getName(), c.expected) << c.destination;
        EXPECT_FALSE (c.knob.areMacroFeaturesEnabled()) << c.destination;
    }

    // Echo lengths follow the sync button.
    parameter ("DelaySync").setValueNotifyingHost (1.0f);
    tessel::test::pumpFor (20);
    EXPECT_EQ (panel->delayPanel.lengthLeft.getName(), "DelayLengthLeftSync");
    EXPECT_EQ (panel->delayPanel.lengthRight.getName(), "DelayLengthRightSync");
}

TEST_F (Sections, AClockedLfoPutsEightAtMidTravelWithoutChangingTheRate)
{
    auto& rate = panel->filterLfoPanel.lfo1.rate;
    auto& sync = parameter ("LFO1Sync");
    const auto before = rate.getValue();
    const auto start = rate.getMinimum(), end = rate.getMaximum();
    // 8 can sit at mid travel only if it lies strictly inside the range, so the rest would be
    // meaningless otherwise.
    ASSERT_LT (start, 8.0);
    ASSERT_GT (end, 8.0);

    sync.setValueNotifyingHost (sync.convertTo0to1 (3.0f));
    tessel::test::pumpFor (20);
    // Only the skew may change. Half the travel now lands on 8, while value and range stay as they
    // were, so turning sync on does not alter the sound by itself.
    EXPECT_NEAR (rate.proportionOfLengthToValue (0.5), 8.0, 1.0e-6);
    EXPECT_DOUBLE_EQ (rate.getValue(), before);
    EXPECT_EQ (rate.getMinimum(), start);
    EXPECT_EQ (rate.getMaximum(), end);

    const auto skewed = rate.getSkewFactor();
    sync.setValueNotifyingHost (sync.convertTo0to1 (2.0f));
    tessel::test::pumpFor (20);
    EXPECT_EQ (rate.getSkewFactor(), skewed) << "2 and 3 are both clocked";

    // Normalised 0 is the first choice, with no clock. The skew returns to 1, a linear travel, and
    // the value has survived both switches.
    sync.setValueNotifyingHost (0.0f);
    tessel::test::pumpFor (20);
    EXPECT_EQ (rate.getSkewFactor(), 1.0);
    EXPECT_DOUBLE_EQ (rate.getValue(), before);
}

TEST_F (Sections, LinkedEchoKnobsMoveInPairs)
{
    auto& echo = panel->delayPanel;
    parameter ("DelayLink").setValueNotifyingHost (1.0f);
    tessel::test::pumpFor (20);
    // Stops here if the link never came on, since the pairs below would then fail for the wrong
    // reason.
    ASSERT_TRUE (echo.isLinkOn());

    echo.feedbackLeft.setValue (echo.feedbackLeft.proportionOfLengthToValue (0.7), juce::sendNotificationSync);
    tessel::test::pumpFor (30);
    // Compared exactly: the right knob is given the left one's value, and both parameters must end
    // up equal, not just the knobs on screen.
    EXPECT_DOUBLE_EQ (echo.feedbackRight.getValue(), echo.feedbackLeft.getValue());
    EXPECT_EQ (parameter ("DelayFeedbackRight").getValue(), parameter ("DelayFeedbackLeft").getValue());

    parameter ("DelayLink").setValueNotifyingHost (0.0f);
    tessel::test::pumpFor (20);
    // Goes to the minimum first so that the step to the maximum is a real change wherever the knob
    // started. Setting a value it already has would send no notification and prove nothing.
    echo.mixRight.setValue (echo.mixRight.getMinimum(), juce::sendNotificationSync);
    const auto left = echo.mixLeft.getValue();
    echo.mixRight.setValue (echo.mixRight.getMaximum(), juce::sendNotificationSync);
    tessel::test::pumpFor (30);
    // With the link off the left knob must keep the value read between the two moves.
    EXPECT_EQ (echo.mixLeft.getValue(), left);
}

TEST_F (Sections, TheReverbPresetIsAPerInstanceSetting)
{
    auto& preset = panel->reverbPanel.preset;
    EXPECT_EQ (preset.getValue(), 0.0) << "1 (Slapback) without a stored preset";
    EXPECT_EQ (preset.getMenu().getNumItems(), 5);

    // Values count from 0 while the names count from 1, so 3 is the fourth of the five presets,
    // held as 0 to 4.
    preset.setValue (3.0, juce::sendNotificationSync);   // "4 (Large)"
    EXPECT_EQ (static_cast<int> (processor.perInstanceSettings[ids::reverbPreset]), 3);

    // The old panel is destroyed before the new one is built, so the preset can come only from the
    // processor's settings and not from a panel still open.
    panel.reset();
    panel = std::make_unique<Zen_GUI> (context);
    EXPECT_EQ (panel->reverbPanel.preset.getValue(), 3.0);
}

TEST_F (Sections, SteppedDetuneLandsOnWholeSemitonesRoundingDown)
{
    auto& detune = panel->oscPanel.osc2Detune;
    EXPECT_TRUE (detune.steppedModeEnabled);
    // Replaces the key test so that stepping is on without a key being held.
    detune.steppedModifierTest = [] (const juce::ModifierKeys&) { return true; };
    // A semitone is 100 units. Rounding goes down and not towards zero, so -150 becomes -200 and
    // not -100, and 250 becomes 200.
    EXPECT_EQ (detune.snapValue (-150.0, juce::Slider::absoluteDrag), -200.0);
    EXPECT_EQ (detune.snapValue (250.0, juce::Slider::absoluteDrag), 200.0);

    detune.steppedModifierTest = [] (const juce::ModifierKeys&) { return false; };
    // Without the modifier -150 must not land on a whole semitone. fmod keeps the sign, so an
    // unchanged -150 leaves -50, which differs from 0 as required.
    EXPECT_NE (std::fmod (detune.snapValue (-150.0, juce::Slider::absoluteDrag), 100.0), 0.0);
}

TEST_F (Sections, EveryKnobShowsTheMacroPanelsCoronas)
{
    auto& knob = panel->envPanel.ampAttack;
    // The state belongs to the macro panel while the knob sits in another section, so this checks
    // that the two are joined across the front panel.
    auto& state = panel->macroPanel.getGUIState();
    EXPECT_FALSE (knob.isCoronaVisible());
    // 5 stands for all macros at once, so the knob shows its corona without being mapped to a
    // particular one.
    state.setProperty (tessel::gui::macroids::coronasAreVisible, 5, nullptr);
    EXPECT_TRUE (knob.isCoronaVisible());
}
}
