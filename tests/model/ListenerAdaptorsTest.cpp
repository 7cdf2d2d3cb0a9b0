/*
 * Checks two adaptors that turn framework listener calls into plain callbacks. For a parameter, a
 * change made on the message thread reaches the callback before the setter returns, while changes
 * from another thread wait and are folded into one call when the message loop runs. The tests
 * therefore join their automation thread first and pump the loop afterwards, so that a pending
 * delivery can be seen, replaced or dropped in between. The value tree tests need no pumping,
 * because those callbacks run inside the call that changes the tree.
 */
#include "model/listeners/AsyncAudioParameterListener.h"
#include "model/listeners/ValueTreeListener.h"
#include "model/parameters/FloatParameters.h"
#include "model/parameters/IntParameters.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    const ZentrovaParameter::NameInfo positionNames { "Position", "Pos", "Position" };
    const ZentrovaParameter::NameInfo otherNames { "Other", "Other", "Other" };

    // Entry i of both vectors belongs to the same call. They have no lock, which fits callbacks
    // that are expected on the message thread only.
    struct Deliveries
    {
        std::vector<float> values;
        std::vector<bool> onMessageThread;

        // The returned function holds a pointer to this object, so the object must outlive the
        // listener. The tests declare it first for that reason.
        std::function<void (float)> callback()
        {
            return [this] (float v)
            {
                values.push_back (v);
                onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
            };
        }
    };
}

TEST (AsyncAudioParameterListener, CoalescesChangesFromAnotherThread)
{
    IntParameter position (177, positionNames, false, "", 0, 255, false);
    Deliveries deliveries;
    tessel::AsyncAudioParameterListener listener;
    listener.attachToParameter (&position, deliveries.callback(), false);

    // The automation thread only raises flags: it must not lock or allocate for a widget.
    long allocations = -1;
    std::thread automation ([&] {
        // Created inside the thread so that the allocations for starting the thread are not
        // counted.
        const tessel::test::AllocationCounter counter;
        for (int i = 1; i <= 100; ++i)
            position.setValueNotifyingHost ((float) i / 255.0f);
        allocations = counter.count();
    });
    automation.join();
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (deliveries.values.empty());

    // The first delivery comes when the message thread polls; the later changes were
    // folded into it, so nothing follows.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return ! deliveries.values.empty(); }));
    // Gives a second delivery time to appear; without the wait, the size check could pass too
    // early.
    tessel::test::pumpFor (50);
    ASSERT_EQ (deliveries.values.size(), 1u);
    // The delivery carries the value at the time of the call, not the one that first raised the
    // flag: the last write was 100 / 255, which is 100 in the parameter's units.
    EXPECT_EQ (deliveries.values[0], 100.0f);
    EXPECT_TRUE (deliveries.onMessageThread[0]);
}

TEST (AsyncAudioParameterListener, MessageThreadChangesArriveBeforeTheSetterReturns)
{
    FloatParameter level (0, positionNames, false, "", 0.0f, 255.0f, "d2", false);
    Deliveries deliveries;
    tessel::AsyncAudioParameterListener listener;
    listener.attachToParameter (&level, deliveries.callback(), true);
    ASSERT_EQ (deliveries.values.size(), 1u);   // sendNow
    EXPECT_EQ (deliveries.values[0], 0.0f);

    // No pumping follows: the callback has to run within this call, with 0.5 * 255 = 127.5.
    level.setValueNotifyingHost (0.5f);
    ASSERT_EQ (deliveries.values.size(), 2u);
    EXPECT_EQ (deliveries.values[1], 127.5f);   // no interval of 1: not rounded
}

TEST (AsyncAudioParameterListener, ValuesInTheParametersOwnUnits)
{
    struct Case { float interval; float expected; };
    // Half of 255 is 127.5. An interval of 1 moves it to 128, and an interval of 0.01 can hold it
    // as it is. The parameter is the framework's own class, so the listener may not rely on the
    // plug-in's parameter type.
    for (const auto& c : { Case { 1.0f, 128.0f }, Case { 0.01f, 127.5f } })
    {
        juce::AudioParameterFloat p (juce::ParameterID { "p", 1 }, "p", juce::NormalisableRange<float> (0.0f, 255.0f, c.interval), 0.0f);
        Deliveries deliveries;
        tessel::AsyncAudioParameterListener listener;
        listener.attachToParameter (&p, deliveries.callback(), false);
        p.setValueNotifyingHost (0.5f);
        ASSERT_EQ (deliveries.values.size(), 1u) << c.interval;
        EXPECT_EQ (deliveries.values[0], c.expected) << c.interval;
    }

    IntParameter position (177, positionNames, false, "", 0, 255, false);
    Deliveries deliveries;
    tessel::AsyncAudioParameterListener listener;
    listener.attachToParameter (&position, deliveries.callback(), false);
    position.setValueNotifyingHost (0.5f);
    ASSERT_EQ (deliveries.values.size(), 1u);
    EXPECT_EQ (deliveries.values[0], 128.0f);   // 127.5 rounds away from zero
}

TEST (AsyncAudioParameterListener, LockedParametersDeliverNothing)
{
    IntParameter position (177, positionNames, false, "", 0, 255, false);
    Deliveries deliveries;
    tessel::AsyncAudioParameterListener listener;
    listener.attachToParameter (&position, deliveries.callback(), false);

    // The lock makes the setter itself do nothing, so the value stays 0 as well. Both roads are
    // tried: the direct one on this thread and the deferred one on another, which needs the
    // pumping below to show itself.
    position.locked = true;
    position.setValueNotifyingHost (0.5f);
    std::thread automation ([&] { position.setValueNotifyingHost (0.7f); });
    automation.join();
    tessel::test::pumpFor (30);
    EXPECT_TRUE (deliveries.values.empty());
    EXPECT_EQ (position.getValue(), 0.0f);
}

TEST (AsyncAudioParameterListener, ReattachingStopsTheOldParameter)
{
    IntParameter first (177, positionNames, false, "", 0, 255, false);
    IntParameter second (178, otherNames, false, "", 0, 100, false);
    Deliveries deliveries;
    tessel::AsyncAudioParameterListener listener;
    listener.attachToParameter (&first, deliveries.callback(), false);

    std::thread automation ([&] { first.setValueNotifyingHost (1.0f); });   // pending delivery
    automation.join();
    // Attaching to another parameter must also drop the delivery still pending for the first one,
    // or its value would reach the new callback once the loop runs.
    listener.attachToParameter (&second, deliveries.callback(), false);

    // On this thread a listener still attached to the first parameter would call back at once, and
    // the pumping would bring out the older pending change.
    first.setValueNotifyingHost (0.2f);
    tessel::test::pumpFor (30);
    EXPECT_TRUE (deliveries.values.empty());

    second.setValueNotifyingHost (0.5f);
    ASSERT_EQ (deliveries.values.size(), 1u);
    // The second range ends at 100, so 50 also proves which parameter was read; the first would
    // have given 128.
    EXPECT_EQ (deliveries.values[0], 50.0f);
}

TEST (AsyncAudioParameterListener, DestroyingStopsListening)
{
    IntParameter position (177, positionNames, false, "", 0, 255, false);
    int calls = 0;
    {
        tessel::AsyncAudioParameterListener listener;
        listener.attachToParameter (&position, [&] (float) { ++calls; }, false);
        std::thread automation ([&] { position.setValueNotifyingHost (0.3f); });
        // The listener goes out of scope with this change still pending. The pumping after the
        // block would bring the call if the destructor left anything behind.
        automation.join();
    }
    position.setValueNotifyingHost (0.4f);
    tessel::test::pumpFor (30);
    EXPECT_EQ (calls, 0);
}

TEST (ValueTreeListener, CallsOnlyTheCallbacksThatAreSet)
{
    juce::ValueTree tree ("PerInstanceSettings");
    std::vector<juce::String> changed;
    {
        tessel::ValueTreeListener listener;
        listener.onPropertyChanged = [&] (juce::ValueTree&, const juce::Identifier& property) { changed.push_back (property.toString()); };
        listener.attachTo (tree);

        tree.setProperty ("delayLock", true, nullptr);
        tree.appendChild (juce::ValueTree ("child"), nullptr);   // ignored without a callback
        tree.removeChild (0, nullptr);

        // Callbacks set after attachTo take effect without attaching again.
        int added = 0, removedAt = -1;
        listener.onChildAdded = [&] (juce::ValueTree&, juce::ValueTree&) { ++added; };
        listener.onChildRemoved = [&] (juce::ValueTree&, juce::ValueTree&, int index) { removedAt = index; };
        tree.appendChild (juce::ValueTree ("child"), nullptr);
        // The earlier child was already removed, so this one is at index 0.
        tree.removeChild (0, nullptr);
        EXPECT_EQ (added, 1);
        EXPECT_EQ (removedAt, 0);
    }

    // The tree and the vector outlive the listener, so a call that still arrived would add
    // "chordLock" to the list.
    tree.setProperty ("chordLock", true, nullptr);   // the listener is gone
    EXPECT_EQ (changed, std::vector<juce::String> { "delayLock" });
}

TEST (ValueTreeListener, SendAllPropertiesReplaysTheStoredState)
{
    // Three levels with one property or more on each, so the replay shows both its depth and its
    // order.
    juce::ValueTree state ("UPB_Props");
    state.setProperty ("a", 1, nullptr).setProperty ("b", 2, nullptr);
    juce::ValueTree child ("AndOrStates");
    child.setProperty ("typeAndFilterState", "and", nullptr);
    juce::ValueTree grandchild ("Deeper");
    grandchild.setProperty ("c", 3, nullptr);
    child.appendChild (grandchild, nullptr);
    state.appendChild (child, nullptr);

    tessel::ValueTreeListener listener;
    juce::StringArray heard;
    listener.onPropertyChanged = [&] (juce::ValueTree& tree, const juce::Identifier& property) {
        // The type in front of the property shows that the callback gets the tree that owns the
        // property, not the root the listener is attached to.
        heard.add (tree.getType().toString() + "." + property.toString());
    };
    listener.sendAllProperties (true);   // detached: nothing
    EXPECT_TRUE (heard.isEmpty());

    listener.attachTo (state);
    // Without recursion only the root's own properties are sent, in the order they were set.
    listener.sendAllProperties (false);
    EXPECT_EQ (heard, juce::StringArray ("UPB_Props.a", "UPB_Props.b"));

    heard.clear();
    // With recursion each tree's properties come before those of its children, down to the
    // grandchild. The list was cleared because a replay sends the root's properties again.
    listener.sendAllProperties (true);
    EXPECT_EQ (heard, juce::StringArray ("UPB_Props.a", "UPB_Props.b", "AndOrStates.typeAndFilterState", "Deeper.c"));
}
