// A program change loads its patch on the message thread some time after its block. What
// the change's block brings with its MIDI (a mapped controller anywhere in it) and what sets
// a parameter later (a controller or the host's input in a later block, the editor) stands
// over the patch that load brings; what set it before the change's block (a controller in
// an earlier block, an edit, the host's input to the change's block) is replaced. Here the message thread is the
// test's: the load runs only when the test lets it, after everything the case sends.

#include "tests/processor/plugin/ProcessorTestSupport.h"
#include "tests/support/FactoryData.h"

#include "patches/patchfile/PatchIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using tessel::test::createProcessor;

namespace
{
namespace ids = tessel::upb::ids;

constexpr int blockSize = 256;
constexpr int mappedController = 74;
constexpr int controllerValue = 100;
const juce::String firstPatch { "Round Bass" }, secondPatch { "Glass Pluck" };

// One block on a thread of its own, as a host's audio thread runs it; `before` runs there
// first (the host's block input).
void block (Zentrova3AudioProcessor& processor, juce::MidiBuffer midi = {}, const std::function<void()>& before = {})
{
    std::thread audio ([&]
    {
        if (before)
            before();
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
    });
    audio.join();
}

struct Event
{
    enum Kind { programChange, controller } kind;
    int time;
};

juce::MidiBuffer midiOf (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.kind == Event::programChange ? juce::MidiMessage::programChange (1, 1)
                                                      : juce::MidiMessage::controllerEvent (1, mappedController, controllerValue),
                       e.time);
    return midi;
}

class ProgramChangeOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessel::test::isolateHome();
        factory = tessel::test::installFactoryPatches();
    }

    // An instance that plays the first patch, with the second in program 1 and the cutoff
    // mapped to the controller.
    std::unique_ptr<Zentrova3AudioProcessor> instance() const
    {
        auto processor = createProcessor();
        processor->prepareToPlay (48000.0, blockSize);
        processor->patchManager.selectInLibrary (factory.getChildFile (firstPatch + ".xml").getFullPathName());
        auto slot = processor->patchManager.browserState->getChildWithName (ids::progChangeSlots).getChild (1);
        slot.setProperty (ids::path, factory.getChildFile (secondPatch + ".xml").getFullPathName(), nullptr);
        slot.setProperty (ids::assignedPatch, secondPatch, nullptr);
        processor->midiCCManager.setLearnTarget ("FilterFreq");
        processor->midiCCManager.assignMapping (mappedController);
        block (*processor);
        return processor;
    }

    // The cutoff with the second patch loaded by program 1, nothing else sent.
    float secondPatchCutoff() const
    {
        auto reference = instance();
        block (*reference, midiOf ({ { Event::programChange, 17 } }));
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return reference->patchManager.getCurrentPatchName() == secondPatch; }));
        return reference->parameters.getParameter ("FilterFreq")->getValue();
    }

    juce::File factory;
};
}

TEST_F (ProgramChangeOrder, WhatComesAfterAProgramChangeStandsOverItsPatch)
{
    const float fromController = static_cast<float> (controllerValue) / 127.0f, written = 0.3125f;
    using E = Event;
    struct Case
    {
        const char* what;
        std::vector<Event> changeBlock;                                  // the block with the program change
        std::function<void (Zentrova3AudioProcessor&)> after;            // before the load
        float expected;                                                  // < 0: the second patch's value
    };

    const auto parameterOf = [] (Zentrova3AudioProcessor& p) { return p.parameters.getParameter ("FilterFreq"); };
    const auto controllerBlock = [] (Zentrova3AudioProcessor& p) { block (p, midiOf ({ { E::controller, 0 } })); };
    const Case cases[] = {
        { "a mapped controller at the change's own sample", { { E::programChange, 17 }, { E::controller, 17 } }, nullptr, fromController },
        { "a mapped controller later in the change's block", { { E::programChange, 17 }, { E::controller, 217 } }, nullptr, fromController },
        { "a mapped controller in the next block", { { E::programChange, 17 } }, controllerBlock, fromController },
        { "the host's write as the next block's input",
          { { E::programChange, 17 } },
          [&] (Zentrova3AudioProcessor& p) { block (p, {}, [&] { parameterOf (p)->setValueNotifyingHost (written); }); },
          written },
        { "the editor's write",
          { { E::programChange, 17 } },
          [&] (Zentrova3AudioProcessor& p) { parameterOf (p)->setValueNotifyingHost (written); },
          written },
        // A host hands a block its controllers without their order (the framework's host
        // sends one as a parameter change at the block's start): the block's all stand.
        { "a mapped controller earlier in the change's block", { { E::controller, 5 }, { E::programChange, 17 } }, nullptr, fromController },
        // The controls: what came before the change's block, and the host's input to that
        // block (which the host hands over before the block's MIDI), is the patch's to
        // replace.
        { "a mapped controller in the block before the change", {}, nullptr, -1.0f },
        { "the host's write as the input of the change's block", {}, nullptr, -2.0f },
    };

    const float secondValue = secondPatchCutoff();
    ASSERT_GT (std::abs (secondValue - fromController), 0.01f);
    ASSERT_GT (std::abs (secondValue - written), 0.01f);

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto processor = instance();
        ASSERT_EQ (processor->patchManager.getCurrentPatchName(), firstPatch);

        const bool controllerBefore = test.changeBlock.empty() && test.expected == -1.0f;
        const bool inputToTheChange = test.changeBlock.empty() && test.expected == -2.0f;
        if (controllerBefore)
            block (*processor, midiOf ({ { E::controller, 200 } }));
        // An edit long before the change: the patch replaces it.
        parameterOf (*processor)->setValueNotifyingHost (0.0625f);
        block (*processor, test.changeBlock.empty() ? midiOf ({ { E::programChange, 17 } }) : midiOf (test.changeBlock),
               [&] { if (inputToTheChange) parameterOf (*processor)->setValue (written); });
        if (test.after)
            test.after (*processor);
        ASSERT_EQ (processor->patchManager.getCurrentPatchName(), firstPatch) << "loaded before the value came";

        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == secondPatch; }));
        block (*processor);
        const float expected = test.expected >= 0.0f ? test.expected : secondValue;
        EXPECT_NEAR (parameterOf (*processor)->getValue(), expected, 1e-6f);
        EXPECT_NEAR (static_cast<float> (processor->parameters.copyState().getChildWithProperty (ids::id, "FilterFreq")[ids::value]),
                     parameterOf (*processor)->convertFrom0to1 (expected), 1e-3f)
            << "the state a host saves holds another value";
    }
}

// The host's program parameter (its program list) asks for a load as a MIDI program change
// does; a controller that comes after it stands too, and one before it does not.
TEST_F (ProgramChangeOrder, TheHostsProgramChoiceLeavesLaterValuesStanding)
{
    const float secondValue = secondPatchCutoff(), fromController = static_cast<float> (controllerValue) / 127.0f;
    ASSERT_GT (std::abs (secondValue - fromController), 0.01f);

    for (const bool controllerFirst : { false, true })
    {
        SCOPED_TRACE (controllerFirst ? "the controller, then the program" : "the program, then the controller");
        auto processor = instance();
        auto* cutoff = processor->parameters.getParameter ("FilterFreq");

        const auto controller = [&] { block (*processor, midiOf ({ { Event::controller, 0 } })); };
        const auto program = [&] { block (*processor, {}, [&] { processor->setCurrentProgram (1); }); };
        if (controllerFirst)
        {
            controller();
            program();
        }
        else
        {
            program();
            controller();
        }
        ASSERT_TRUE (tessel::test::pumpUntil ([&] { return processor->patchManager.getCurrentPatchName() == secondPatch; }));

        EXPECT_NEAR (cutoff->getValue(), controllerFirst ? secondValue : fromController, 1e-6f);
    }
}
