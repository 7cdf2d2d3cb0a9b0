#pragma once

// The program's only top-level window: it owns the holder (and through it the processor
// and the audio devices), shows the instrument's editor in its content component, keeps
// its position in the settings file and quits the program from its close button.
//
// The settings dialog of the editor finds this window among the desktop's windows through
// `gui::StandaloneShell` and asks it for the audio and MIDI page.

#include "editor/settings/StandaloneShell.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "standalone/ScreenKeyboardChannel.h"
#include "standalone/StandalonePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessel
{
class StandaloneFilterWindow : public juce::DocumentWindow,
                               public gui::StandaloneShell,
                               private juce::FocusChangeListener
{
public:
    using PluginInOuts = StandalonePluginHolder::PluginInOuts;

    static constexpr int noticeHeight = 30;
    static constexpr int unsetPosition = -100;

    StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                            const juce::String& preferredDefaultDeviceName = {},
                            const juce::Array<PluginInOuts>& channelConfiguration = {},
                            const StandalonePluginHolder::DeviceTypesHook& addDeviceTypes = {});
    ~StandaloneFilterWindow() override;

    void closeButtonPressed() override;

    // Puts what the window and the holder keep into the settings: the window's position,
    // the device choice. The window does so when it goes, too; the program does it first,
    // so the settings file is written before the devices close.
    void storeSettings();

    virtual StandalonePluginHolder* getStandaloneHolder() { return holder.get(); }

    std::unique_ptr<gui::AudioSettingsPage> createAudioSettingsPage() override;

    // What the close button does after storing the processor's state: ends the program's
    // message loop. Tests replace it.
    std::function<void()> onQuit = [] { juce::JUCEApplicationBase::quit(); };

    // Where the window goes for its size: the stored position pulled onto the display it
    // overlaps most, or the centre of the main display when none is stored.
    static juce::Rectangle<int> placeWindow (juce::PropertySet* settings, int width, int height);

    class MainContentComponent;

    // Lets the editor's own constrainer decide the size, with the window's frame and the
    // notice around it, keeps the edges that are not being dragged where they were, keeps
    // the dragged ones inside the user area of the display, and makes a window that is
    // placed or moved no larger than that area.
    class DecoratorConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void setMainContentComponent (MainContentComponent* content) noexcept { contentComponent = content; }

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        void keepDraggedEdgesInside (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& limits,
                                     bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
                                     bool isStretchingRight) const;
        void shrinkToRoom (juce::Rectangle<int>& bounds, int roomX, int roomY, bool keepRight, bool keepBottom) const;

        MainContentComponent* contentComponent = nullptr;
    };

    class MainContentComponent : public juce::Component,
                                 private juce::Value::Listener,
                                 private juce::Button::Listener,
                                 private juce::ComponentListener
    {
    public:
        explicit MainContentComponent (StandaloneFilterWindow&);
        ~MainContentComponent() override;

        void resized() override;

        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        juce::ComponentBoundsConstrainer* getEditorConstrainer() const;
        juce::BorderSize<int> computeBorder() const;
        bool isNoticeShowing() const noexcept { return shouldShowNotification; }

        class NotificationArea : public juce::Component
        {
        public:
            explicit NotificationArea (juce::Button::Listener*);
            void paint (juce::Graphics&) override;
            void resized() override;

            juce::Label notification;
            juce::TextButton settingsButton;
        };

    private:
        void valueChanged (juce::Value&) override;
        void buttonClicked (juce::Button*) override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void inputMutedChanged (bool newInputMutedValue);
        void fitToEditor();
        void keepWindowOnScreen (juce::Rectangle<int> windowBefore);
        juce::Rectangle<int> editorSizeInHere() const;

        StandaloneFilterWindow& owner;
        NotificationArea notification;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<ScreenKeyboardChannel> keyboardChannel;
        juce::Value inputMutedValue;
        bool shouldShowNotification = false;
        bool preventResizingEditor = false;
        bool keepingWindowOnScreen = false;
    };

    MainContentComponent* getMainContentComponent() const;

private:
    // A window of ours that closes while it has the keyboard focus (the settings dialog on
    // Esc) hands it back to this window, as a window manager does. Without one, X gives
    // the focus to the screen, and the first click inside this window would bring the
    // window's focus event only after the clicked component had taken the focus, which
    // the event then hands back to the component focused before the dialog opened.
    void globalFocusChanged (juce::Component* focusedComponent) override;
    juce::Component::SafePointer<juce::Component> focusedElsewhere;

    std::unique_ptr<StandalonePluginHolder> holder;
    DecoratorConstrainer decoratorConstrainer;
    gui::GlobalLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};
}
