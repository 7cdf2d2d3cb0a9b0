#include "gui/tooltips/TooltipHandler.h"

#include "model/macros/MacroManager.h"
#include "model/macros/MacroMappingAmounts.h"
#include "model/parameters/MacroProcessorParameter.h"

#include <cmath>

namespace tessel::gui
{
namespace
{
bool isMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
}

//==============================================================================
TooltipHandler::Tip::Tip()
{
    label.setJustificationType (juce::Justification::centred);
    // One click edits; an edit left by moving the focus elsewhere is kept.
    label.setEditable (true, false, false);
    // The look-and-feel draws the tip's box and outline; the label only writes on it (its
    // own background colour, the panel labels' dark grey, would cover them).
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The edit field opens with the whole value selected: centred as the tip's own text.
    label.onEditorShow = [this]
    {
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setIndents (0, 0);
            editor->setBorder ({});
            editor->setJustification (juce::Justification::centred);
        }
    };
    addAndMakeVisible (label);
    lookAndFeelChanged();
}

TooltipHandler::Tip::~Tip() = default;

TooltipHandler::Tip::LookAndFeelMethods* TooltipHandler::Tip::methods()
{
    // A look-and-feel without the tip methods is a configuration error of the owner; the
    // tip then draws a plain box at the front panel's height rather than failing.
    return dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel());
}

int TooltipHandler::Tip::getTipHeight()
{
    if (auto* m = methods())
        return m->getTipHeight();
    return 57;
}

void TooltipHandler::Tip::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    if (auto* m = methods())
    {
        m->drawTipBackground (g, area, 2.0f);
        return;
    }
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (area, 2.0f);
}

void TooltipHandler::Tip::resized()
{
    label.setBounds (getLocalBounds());
}

void TooltipHandler::Tip::lookAndFeelChanged()
{
    auto& lf = getLookAndFeel();
    const auto colour = lf.isColourSpecified (juce::TooltipWindow::textColourId)
                            ? lf.findColour (juce::TooltipWindow::textColourId)
                            : juce::Colour (0xff000000);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (juce::Font ((float) juce::roundToInt (getTipHeight() * 0.5)));

    // Selected text in the edit field in reverse: the field's text colour behind, its
    // background colour on top (the label hands its own colours to its edit field).
    label.setColour (juce::TextEditor::highlightColourId, label.findColour (juce::Label::textWhenEditingColourId));
    label.setColour (juce::TextEditor::highlightedTextColourId, label.findColour (juce::Label::backgroundWhenEditingColourId));
}

void TooltipHandler::Tip::componentMovedOrResized (juce::Component&, bool, bool)
{
    label.setFont (juce::Font ((float) juce::roundToInt (getTipHeight() * 0.5)));
}

//==============================================================================
TooltipHandler::TooltipHandler (juce::Component& rootComponent, juce::AudioProcessorValueTreeState& tree,
                                const juce::Array<juce::AudioProcessorParameter*>& parameters)
    : root (&rootComponent),
      parameterTree (&tree),
      clientsByParameter (std::make_shared<const ClientMap>()),
      idQueue (std::make_unique<MpscFifo<juce::String, queueSlots>>())
{
    showDelayTimer.onTick = [this]
    {
        if (tip.isVisible())
            startTimeout();
        recentShow = false;
        return true;
    };
    queueTimer.onTick = [this]
    {
        drainQueue();
        return idQueue->size() == 0;
    };
    macroTextTimer.onTick = [this]
    {
        macroTextActive = false;
        return true;
    };

    constrainer.setMinimumOnscreenAmounts (0xffffff, 0xffffff, 0xffffff, 0xffffff);
    tip.label.onTextChange = [this] { applyTypedText (tip.label.getText()); };

    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            tree.addParameterListener (ranged->getParameterID(), this);
            listenedParameters.add (ranged->getParameterID());
        }

    root->addMouseListener (this, true);
    root->addChildComponent (tip);
    root->addComponentListener (&tip);
    tip.componentMovedOrResized (*root, false, true);

    macroTextTimer.startTimer (macroTextStartupMs);
}

TooltipHandler::~TooltipHandler()
{
    root->removeComponentListener (&tip);
    queueTimer.stopTimer();

    for (const auto& id : listenedParameters)
        parameterTree->removeParameterListener (id, this);
    for (auto* mappings : mappingTrees)
        mappings->removeListener (this);

    if (auto map = clientsByParameter.latest())
        for (const auto& [key, list] : map->byKey)
            for (auto* client : list)
                client->removeListener (this);

    stopTimer();
    root->removeMouseListener (this);
    root->removeChildComponent (&tip);
}

//==============================================================================
void TooltipHandler::registerBelow (juce::Component& parent, ClientMap& map)
{
    for (auto* child : parent.getChildren())
    {
        if (child == &tip)
            continue;
        if (auto* client = dynamic_cast<TooltipClient*> (child); client != nullptr && client->isValid())
        {
            client->addListener (this);
            map.byKey[client->getTooltipKey()].push_back (client);
        }
        registerBelow (*child, map);
    }
}

void TooltipHandler::publish (ClientMap map)
{
    clientsByParameter.publish (std::make_shared<const ClientMap> (std::move (map)));
}

void TooltipHandler::registerAllClients()
{
    watchComponent (*root);
}

void TooltipHandler::watchComponent (juce::Component& component)
{
    auto map = *clientsByParameter.latest();
    registerBelow (component, map);
    publish (std::move (map));
}

void TooltipHandler::tooltipClientBeingDestroyed (TooltipClient& client)
{
    client.removeListener (this);

    auto map = *clientsByParameter.latest();
    removeClient (map, client);
    publish (std::move (map));

    auto* expected = &client;
    currentClient.compare_exchange_strong (expected, nullptr);
}

void TooltipHandler::removeClient (ClientMap& map, TooltipClient& client)
{
    for (auto it = map.byKey.begin(); it != map.byKey.end();)
    {
        auto& list = it->second;
        list.erase (std::remove (list.begin(), list.end(), &client), list.end());
        it = list.empty() ? map.byKey.erase (it) : std::next (it);
    }
}

void TooltipHandler::tooltipClientKeyChanged (TooltipClient& client, const juce::String&)
{
    auto map = *clientsByParameter.latest();
    removeClient (map, client);
    if (client.isValid())
        map.byKey[client.getTooltipKey()].push_back (&client);
    else
        client.removeListener (this);
    publish (std::move (map));
}

void TooltipHandler::setMacroManager (tessel::MacroManager* manager)
{
    for (auto* mappings : mappingTrees)
        mappings->removeListener (this);
    mappingTrees.clear();

    macroManager = manager;
    if (manager == nullptr)
        return;

    for (const auto& id : manager->getMacroIdentifiers())
        if (auto* macro = manager->getMacroParameter (id))
        {
            mappingTrees.add (new juce::ValueTree (macro->getMappings()))->addListener (this);
        }
}

//==============================================================================
void TooltipHandler::showTooltipFor (TooltipClient& client)
{
    tip.setVisible (true);
    tip.toFront (false);

    const auto text = macroTextActive ? macroText : client.getTooltipText();
    if (text.isEmpty() || client.component == nullptr)
        return;

    const auto position = root->getLocalPoint (client.component, client.getTooltipPosition());
    const auto height = tip.getTipHeight();
    const auto textWidth = std::ceil (tip.label.getFont().getStringWidthFloat (text));
    const auto width = juce::jmax (minimumTipWidth, juce::roundToInt (1.2 * textWidth));

    auto bounds = juce::Rectangle<int> (position.x, position.y, width, height);
    constrainer.checkBounds (bounds, tip.getBounds(), root->getLocalBounds(), false, false, false, false);
    tip.setBounds (bounds);

    // An edit in progress is the user's: a refresh must not throw it away.
    if (! tip.label.isBeingEdited())
        tip.label.setText (text, juce::dontSendNotification);

    currentClient = &client;

    if (! mouseHeld)
    {
        // The time-out begins only once the value has rested for the show delay.
        stopTimer();
        showDelayTimer.startTimer (showDelayMs);
        recentShow = true;
    }
}

void TooltipHandler::hideTooltip()
{
    tip.setVisible (false);
    stopTimer();
}

void TooltipHandler::startTimeout()
{
    startTimer (timeoutMs);
}

void TooltipHandler::timerCallback()
{
    if (! tip.label.isBeingEdited())
        hideTooltip();
}

//==============================================================================
void TooltipHandler::parameterChanged (const juce::String& parameterID, float)
{
    refresh (parameterID);
}

void TooltipHandler::refresh (const juce::String& key)
{
    if (patchLoading.load() || mouseHeld.load())
        return;

    {
        const SnapshotPublisher<ClientMap>::ScopedRead read (clientsByParameter);
        if (! read || read->byKey.find (key) == read->byKey.end())
            return;
    }

    if (! isMessageThread())
    {
        idQueue->push (key);   // a full ring drops the identifier
        queueWaker.wake();
        return;
    }

    const auto map = clientsByParameter.latest();
    const auto found = map->byKey.find (key);
    if (found == map->byKey.end())
        return;

    for (auto* client : found->second)
        if (client->component != nullptr && client->component->isShowing())
            if (! recentShow.load() || client == currentClient.load())
                showTooltipFor (*client);
}

void TooltipHandler::identifiersArrived()
{
    // While the timer runs, its next tick takes what came; restarting it would only delay that.
    if (queueTimer.isTimerRunning())
        return;
    drainQueue();
    queueTimer.startTimer (queueIntervalMs);
}

void TooltipHandler::drainQueue()
{
    for (auto waiting = idQueue->size(); waiting > 0; --waiting)
    {
        juce::String key;
        if (! idQueue->pop (key))
            break;
        refresh (key);
    }
}

//==============================================================================
void TooltipHandler::valueTreePropertyChanged (juce::ValueTree& mapping, const juce::Identifier& property)
{
    if (property == MacroProcessorParameter::amountProperty)
        showMacroTextFor (mapping);
}

void TooltipHandler::showMacroTextFor (const juce::ValueTree& mapping)
{
    macroTextActive = true;

    const auto parameterID = mapping[MacroProcessorParameter::idProperty].toString();
    const auto amount = static_cast<float> (mapping[MacroProcessorParameter::amountProperty]);
    const auto macroID = mapping.getParent().getType().toString();

    juce::String prefix;
    if (macroManager != nullptr)
    {
        const auto index = macroManager->getMacroIdentifiers().indexOf (macroID);
        if (index >= 0 && index < 4)
            prefix = "M" + juce::String (index + 1) + ": ";
    }

    if (auto* parameter = parameterTree->getParameter (parameterID))
        macroText = prefix + parameter->getText (juce::jlimit (0.0f, 1.0f, parameter->getValue() + amount), 10);
    else
        macroText = prefix;

    refresh (parameterID);
}

//==============================================================================
TooltipClient* TooltipHandler::validClientOf (const juce::MouseEvent& e) const
{
    auto* client = dynamic_cast<TooltipClient*> (e.eventComponent);
    return client != nullptr && client->isValid() ? client : nullptr;
}

bool TooltipHandler::isInsideTip (const juce::MouseEvent& e) const
{
    return e.eventComponent == &tip || tip.isParentOf (e.eventComponent);
}

void TooltipHandler::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() > 1)
        return;

    macroTextActive = false;

    if (auto* client = validClientOf (e))
    {
        mouseHeld = true;
        showTooltipFor (*client);
    }
    else if (! isInsideTip (e))
    {
        hideTooltip();
    }
}

void TooltipHandler::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* client = validClientOf (e))
        showTooltipFor (*client);
}

void TooltipHandler::mouseUp (const juce::MouseEvent& e)
{
    if (auto* client = validClientOf (e))
    {
        showTooltipFor (*client);
        mouseHeld = false;
        if (tip.isVisible())
            startTimeout();
    }
}

void TooltipHandler::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* client = validClientOf (e))
    {
        mouseHeld = true;
        showTooltipFor (*client);
    }
    else if (! isInsideTip (e))
    {
        hideTooltip();
    }
}

//==============================================================================
juce::String TooltipHandler::cleanTypedText (const juce::String& text)
{
    juce::String cleaned;
    for (auto c : text)
        if (! juce::CharacterFunctions::isLetter (c) || c == 'd' || c == 'D' || c == 't' || c == 'T')
            cleaned << juce::String::charToString (c);
    return cleaned.trim();
}

bool TooltipHandler::isAcceptedText (const juce::String& cleaned)
{
    if (cleaned.isEmpty())
        return false;

    const auto rest = cleaned.removeCharacters ("/dDtT");
    auto p = rest.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    bool point = false;
    for (; ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && ! point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

void TooltipHandler::applyTypedText (const juce::String& text)
{
    auto* client = currentClient.load();
    if (client == nullptr)
        return;

    const auto cleaned = cleanTypedText (text);
    if (! isAcceptedText (cleaned))
        return;

    if (macroTextActive && macroManager != nullptr && client->parameter != nullptr)
    {
        auto* parameter = client->parameter;
        const auto difference = parameter->getValueForText (cleaned) - parameter->getValue();
        tessel::setMappingAmountFor (*macroManager, parameter->getParameterID(), difference);
    }
    else
    {
        client->setValueFromText (cleaned);
    }

    showTooltipFor (*client);
    if (tip.isVisible())
        startTimeout();
}
}
