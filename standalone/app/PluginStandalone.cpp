// The standalone program's application object: it owns the settings file and the one main
// window (which owns the holder, the processor and the audio devices), asks open dialogs
// and menus to close before it quits, and saves the settings at shutdown. Ctrl-C, a closed
// terminal and `kill` take the same orderly quit as the window's close button.
//
// The framework's standalone entry point calls juce_CreateApplication() for it; only the
// standalone target compiles this file.

#include "standalone/QuitSignals.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tessel
{
class PluginStandalone : public juce::JUCEApplication
{
public:
    PluginStandalone()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        appProperties.setStorageParameters (standaloneSettingsOptions());
    }

    ~PluginStandalone() override
    {
        mainWindow = nullptr;
        appProperties.closeFiles();
        quitSignals = nullptr;
    }

    const juce::String getApplicationName() override { return "Zentrova3"; }
    const juce::String getApplicationVersion() override { return "1.0.2"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    void initialise (const juce::String&) override
    {
        // Installed after the framework's own Ctrl-C handler, which would quit without
        // storing the processor state.
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        mainWindow.reset (makeMainWindow());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->getStandaloneHolder()->storeProcessorState();

        // An open dialog or menu closes first (result 0); the request comes again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

    virtual StandaloneFilterWindow* makeMainWindow()
    {
        return new StandaloneFilterWindow (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), {}, {});
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;
};
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tessel::PluginStandalone();
}
