/*
 * Forwards tree events to optional function objects and can replay existing properties as if they
 * had just changed. attachTo registers with one tree at a time, and detach undoes it through the
 * same remembered tree object.
 */
#include "model/listeners/ValueTreeListener.h"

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
    detach();
    attachedTree = &tree;
    tree.addListener (this);
}

void ValueTreeListener::detach()
{
    if (attachedTree != nullptr)
        attachedTree->removeListener (this);

    attachedTree = nullptr;
}

namespace
{
void announceDescendants (juce::ValueTree& tree)
{
    // Each child is announced before its own children. The message goes through the tree, so other
    // listeners on it or its ancestors hear it too.
    for (auto child : tree)
    {
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));
        announceDescendants (child);
    }
}
}

void ValueTreeListener::sendAllProperties (bool recursive)
{
    if (attachedTree == nullptr)
        return;
    // A handle of its own keeps the data reachable if a callback detaches this listener during the
    // replay.
    auto tree = *attachedTree;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        valueTreePropertyChanged (tree, tree.getPropertyName (i));
    if (recursive)
        announceDescendants (tree);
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
