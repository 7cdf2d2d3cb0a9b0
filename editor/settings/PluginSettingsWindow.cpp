/*
 * Stacks the standalone program's device page above the settings rows and keeps both in step with
 * the window's size. Layout runs both ways: resized sizes the children from the window, while
 * childBoundsChanged sizes the window from the page. The flag isLayingOut separates the two, so
 * that a size this class sets on the page is not taken for a change made by the page. The
 * constructor also ties the page to the shared settings tree, and the destructor has to cut those
 * ties.
 */
#include "editor/settings/PluginSettingsWindow.h"

#include "model/settings/SettingsIds.h"

namespace tessel::gui
{
// settingsComponent is declared before userSettings, so it copies the pointer before the pointer
// is moved from. Without a shell or a page the window stays valid and shows the rows alone.
PluginSettingsWindow::PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings,
                                            const std::vector<PluginSettingsComponent::Setting>& rows,
                                            juce::AudioProcessor::WrapperType wrapperType)
    : settingsComponent (settings, rows), userSettings (std::move (settings))
{
    addAndMakeVisible (settingsComponent);

    if (wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    auto* shell = findStandaloneShell();
    if (shell == nullptr)
        return;
    audioMidiSettings = shell->createAudioSettingsPage();
    if (audioMidiSettings == nullptr)
        return;

    // The tree holds a bare pointer to the page, which the destructor removes before the page is
    // deleted.
    userSettings->addListener (audioMidiSettings.get());
    const auto& channelKey = settings::ids::activeMidiChannel;
    if (userSettings->hasProperty (channelKey))
    {
        midiChannelBox = audioMidiSettings->getMidiChannelBox();
        if (midiChannelBox != nullptr)
        {
            // A change of selection is announced asynchronously, so after onChange has been set
            // below.
            midiChannelBox->setSelectedItemIndex ((int) (*userSettings)[channelKey], juce::sendNotificationAsync);
            auto* page = audioMidiSettings.get();
            auto tree = userSettings;
            // The handler is stored in the box itself; a shared pointer here would make the box
            // keep itself alive.
            std::weak_ptr<juce::ComboBox> box = midiChannelBox;
            midiChannelBox->onChange = [tree, page, box, channelKey] {
                // The page is left out of the notification because the change came from its own
                // box.
                if (auto b = box.lock())
                    tree->setPropertyExcludingListener (page, channelKey, b->getSelectedItemIndex(), nullptr);
            };
        }
    }
    else
    {
        audioMidiSettings->removeMidiChannelBox();
    }
    addAndMakeVisible (*audioMidiSettings);
}

PluginSettingsWindow::~PluginSettingsWindow()
{
    // The box is shared and may outlive this window, while its handler holds a bare pointer to the
    // page.
    if (midiChannelBox != nullptr)
        midiChannelBox->onChange = nullptr;
    if (audioMidiSettings != nullptr)
        userSettings->removeListener (audioMidiSettings.get());
}

StandaloneShell* PluginSettingsWindow::findStandaloneShell()
{
    auto& desktop = juce::Desktop::getInstance();
    // StandaloneShell is not a Component, so the dynamic_cast looks across the window's other base
    // classes.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* shell = dynamic_cast<StandaloneShell*> (desktop.getComponent (i)))
            return shell;
    return nullptr;
}

namespace
{
    constexpr int gapBelowPage = 24;

    // The rows' own height: each row and half a row below it, but the last.
    int rowsHeight (const PluginSettingsComponent& rows)
    {
        const auto count = rows.getRows().size();
        // Five rows of 24 with four gaps of 12 make 168. Without rows the formula would give -12,
        // hence the 0.
        return count > 0 ? 36 * count - 12 : 0;
    }
}

int PluginSettingsWindow::getPreferredHeight()
{
    if (audioMidiSettings == nullptr)
        return rowsHeight (settingsComponent);
    if (audioMidiSettings->getWidth() != getWidth())
    {
        // The page's height depends on its width (its texts wrap).
        const juce::ScopedValueSetter<bool> layingOut (isLayingOut, true);
        // Resizing the page calls childBoundsChanged at once; the flag makes that call return.
        audioMidiSettings->setSize (getWidth(), audioMidiSettings->getHeight());
    }
    return audioMidiSettings->getPreferredHeight() + gapBelowPage + rowsHeight (settingsComponent);
}

void PluginSettingsWindow::resized()
{
    const juce::ScopedValueSetter<bool> layingOut (isLayingOut, true);
    const auto w = getWidth(), h = getHeight();
    if (audioMidiSettings == nullptr)
    {
        settingsComponent.setBounds (0, 0, w, h);
        return;
    }

    // The page at this width first: its preferred height depends on it.
    audioMidiSettings->setBounds (0, 0, w, audioMidiSettings->getHeight());
    // The rows are placed below the page's new bottom, so this must come before `top` is read.
    audioMidiSettings->setSize (w, audioMidiSettings->getPreferredHeight());
    const auto top = audioMidiSettings->getBottom() + gapBelowPage;
    // In a window too short for everything the rows keep their full height and run past its bottom
    // edge.
    settingsComponent.setBounds (0, top, w, juce::jmax (h - top, rowsHeight (settingsComponent)));
}

void PluginSettingsWindow::childBoundsChanged (juce::Component* child)
{
    // Moving the rows below also calls this method, and the comparison with the page ends that
    // call.
    if (isLayingOut || child == nullptr || child != audioMidiSettings.get())
        return;

    // The page changed its own height: the rows move with it and the window takes the
    // height that shows them all.
    const auto top = child->getBottom() + gapBelowPage;
    settingsComponent.setBounds (0, top, getWidth(), rowsHeight (settingsComponent));
    const auto wanted = getPreferredHeight();
    // This calls resized, which repeats the layout at the new height under the flag.
    if (getHeight() != wanted)
        setSize (getWidth(), wanted);
}
}
