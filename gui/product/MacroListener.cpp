/*
 * Caches one parameter's mapping state from a macro's tree and passes it to a callback. Tree
 * events update the atomics first, then deliver chooses a direct call or an asynchronous one. Set
 * parameterID before setTree, which looks it up.
 */
#include "gui/product/MacroListener.h"

#include "model/parameters/MacroProcessorParameter.h"

namespace tessel
{
MacroListener::~MacroListener()
{
    tree.removeListener (this);
    // An update still pending must not fire on a destroyed object.
    cancelPendingUpdate();
}

void MacroListener::setTree (const juce::ValueTree& mappingTree)
{
    // Detached before the assignment, because assigning to a ValueTree that has listeners calls
    // valueTreeRedirected, which would re-enter this method.
    tree.removeListener (this);
    tree = mappingTree;
    tree.addListener (this);
    readFromTree();
    deliver();
}

bool MacroListener::isOurs (const juce::ValueTree& child) const
{
    return child.getParent() == tree && child[MacroProcessorParameter::idProperty].toString() == parameterID;
}

void MacroListener::readFromTree()
{
    const auto child = tree.getChildWithProperty (MacroProcessorParameter::idProperty, parameterID);
    mapped = child.isValid();
    amount = child.isValid() ? (float) child[MacroProcessorParameter::amountProperty] : 0.0f;
}

void MacroListener::valueTreePropertyChanged (juce::ValueTree& child, const juce::Identifier& property)
{
    if (property != MacroProcessorParameter::amountProperty || ! isOurs (child))
        return;
    amount = (float) child[MacroProcessorParameter::amountProperty];
    deliver();
}

void MacroListener::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != tree || child[MacroProcessorParameter::idProperty].toString() != parameterID)
        return;
    amount = (float) child[MacroProcessorParameter::amountProperty];
    mapped = true;
    deliver();
}

void MacroListener::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Checks the parent argument instead of calling isOurs, since a removed child no longer has a
    // parent.
    if (parent != tree || child[MacroProcessorParameter::idProperty].toString() != parameterID)
        return;
    amount = 0.0f;
    mapped = false;
    deliver();
}

void MacroListener::valueTreeRedirected (juce::ValueTree& redirected)
{
    setTree (redirected);
}

void MacroListener::deliver()
{
    if (! callback)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        callback (amount.load(), mapped.load());
    else
        triggerAsyncUpdate();
}

void MacroListener::handleAsyncUpdate()
{
    if (callback)
        callback (amount.load(), mapped.load());
}
}
