/*
 * Passes value tree notifications on to callbacks that may each be empty, for one tree at a time.
 */
#include "processor/model/listeners/ValueTreeListener.h"

namespace tessel
{
ValueTreeListener::~ValueTreeListener()
{
    detach();
    onPropertyChanged = nullptr;
    onChildAdded = nullptr;
    onChildRemoved = nullptr;
}

void ValueTreeListener::attachTo (juce::ValueTree& tree)
{
    // Leaving the former tree first keeps this listener from staying registered there once its
    // pointer is overwritten.
    detach();
    // Only the address of the caller's tree object is kept, so that object must outlive the
    // attachment.
    attachedTree = &tree;
    tree.addListener (this);
}

void ValueTreeListener::detach()
{
    if (attachedTree != nullptr)
        attachedTree->removeListener (this);

    attachedTree = nullptr;
}

void ValueTreeListener::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (onPropertyChanged)
        onPropertyChanged (tree, property);
}

void ValueTreeListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded (parent, child);
}

void ValueTreeListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (onChildRemoved)
        onChildRemoved (parent, child, formerIndex);
}
}
