#pragma once

// Adapts the framework's tree listener to function objects, so an owner reacts to a tree
// with a lambda instead of a subclass. An empty function object means the event is ignored.
// Runs on the thread that changes the tree (the message thread in this program).

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tessel
{
class ValueTreeListener : public juce::ValueTree::Listener
{
public:
    ValueTreeListener() = default;
    // Detaches from the attached tree, then releases the function objects.
    ~ValueTreeListener() override;

    // Remembers the tree and registers with it (after leaving any previous tree). The tree
    // object must outlive the listener or be detached first.
    void attachTo (juce::ValueTree& tree);
    void detach();

    std::function<void (juce::ValueTree&, const juce::Identifier&)> onPropertyChanged;
    std::function<void (juce::ValueTree& parent, juce::ValueTree& child)> onChildAdded;
    std::function<void (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)> onChildRemoved;
    juce::ValueTree* attachedTree = nullptr;

    // Replays the attached tree's state, so a view built after the tree starts in it: this
    // listener hears every property of the tree; with `recursive`, every property of every
    // descendant (depth first) is then announced to all listeners of that descendant and
    // of its ancestors. Nothing happens while detached.
    void sendAllProperties (bool recursive);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE (ValueTreeListener)
};
}
