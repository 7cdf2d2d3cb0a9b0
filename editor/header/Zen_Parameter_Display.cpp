/*
 * Feeds the header's text from three sources it registers with on construction: the patch manager,
 * the current patch tree and the optional user settings. Patch changes and new metadata go through
 * showText, while showPatchName writes the label directly and supplies the welcome text. When the
 * timer fires, the patch name is shown again and the timer is stopped.
 */
#include "editor/header/Zen_Parameter_Display.h"

#include "editor/header/CurrentPatch.h"
#include "patches/manager/Zen_PatchManager.h"
#include "model/settings/SettingsIds.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "patches/patchfile/PatchIds.h"

Zen_Parameter_Display::Zen_Parameter_Display (tessel::InstrumentContext& context)
    : Parameter_Display (context.parameters),
      processorPatchManager (&context.patchManager),
      userSettings (context.userSettings)
{
    startListening();
    showPatchName();
}

Zen_Parameter_Display::~Zen_Parameter_Display()
{
    stopListening();
    userSettings.reset();
}

void Zen_Parameter_Display::startListening()
{
    // User settings may be absent; the message time then keeps its default.
    if (userSettings != nullptr)
        userSettings->addListener (this);
    processorPatchManager->listeners.add (this);   // a ListenerList adds each listener once
    tessel::gui::currentPatchTree (*processorPatchManager).addListener (this);
}

void Zen_Parameter_Display::stopListening()
{
    if (userSettings != nullptr)
        userSettings->removeListener (this);
    processorPatchManager->listeners.remove (this);
    tessel::gui::currentPatchTree (*processorPatchManager).removeListener (this);
}

void Zen_Parameter_Display::showPatchName()
{
    const auto name = processorPatchManager->getCurrentPatchName();
    nameLabel.setText (name.isEmpty() ? juce::String (welcomeText) : name, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::left);
}

void Zen_Parameter_Display::patchChanged (tessel::upb::PatchManager&)
{
    showText (processorPatchManager->getCurrentPatchName());
}

void Zen_Parameter_Display::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The stored number is turned into milliseconds with two seconds added: 3 gives 1000 * 3 +
    // 2000 = 5000.
    if (property == tessel::settings::ids::parameterDisplayTimerLength)
        messageTime = 1000 * (int) tree[property] + 2000;
}

void Zen_Parameter_Display::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (tessel::upb::ids::metadata))
        showText (child[tessel::upb::ids::name].toString());
}

void Zen_Parameter_Display::timerCallback()
{
    patchChanged (*processorPatchManager);
    // Stopping comes last, so a timer started by showText during this callback does not keep
    // firing.
    stopTimer();
}
