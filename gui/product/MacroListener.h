#pragma once

// Follows one macro's mapping tree for one parameter: whether the macro maps the parameter
// and by how much. The tree has one child per mapped parameter with "id" and "amount".
//
// The state is delivered to the callback on the message thread: at once when the tree
// changes there, otherwise through an asynchronous update (amount and mapped are atomics
// for that hand-off). Nothing is delivered while no callback is set.

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace tessel
{
class MacroListener : public juce::ValueTree::Listener,
                      public juce::AsyncUpdater
{
public:
    MacroListener() = default;
    ~MacroListener() override;

    // Stops listening to the previous tree, listens to this one and delivers the
    // parameter's mapping state in it.
    void setTree (const juce::ValueTree& mappingTree);

    void valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void handleAsyncUpdate() override;

    float getAmount() const noexcept { return amount.load(); }
    bool isMapped() const noexcept { return mapped.load(); }

    std::function<void (float amount, bool mapped)> callback;
    juce::String parameterID;

private:
    void readFromTree();
    void deliver();
    bool isOurs (const juce::ValueTree& child) const;

    std::atomic<float> amount { 0.0f };
    std::atomic<bool> mapped { false };
    juce::ValueTree tree;
};
}
