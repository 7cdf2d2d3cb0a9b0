// The standalone program's application object: it answers --help (and refuses arguments
// it does not know) before anything else, owns the settings file and the one main window
// (which owns the holder, the processor and the audio devices), asks open dialogs and
// menus to close before it quits, and saves the settings at shutdown. Ctrl-C, a closed
// terminal and `kill` take the same orderly quit as the window's close button; one that
// comes while the start still holds the message thread ends the program at once, and the
// shutdown after the settings are written is bounded (see QuitSignals).
//
// The framework's standalone entry point calls juce_CreateApplication() for it; only the
// standalone target compiles this file.

#include "patches/library/LibraryStore.h"
#include "standalone/ProgramCommandLine.h"
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneFilterWindow.h"
#include "standalone/StandaloneSettings.h"
#include "standalone/app/QueuedWindowEvents.h"
#include "standalone/jack/JackThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tessel
{
class PluginStandalone : public juce::JUCEApplication
{
public:
    PluginStandalone()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    }

    ~PluginStandalone() override
    {
        mainWindow = nullptr;
        settings = nullptr;   // writes what is still pending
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
        // Ends before the message loop starts, having touched no display, device or file.
        if (const auto exitCode = answerCommandLine (getCommandLineParameterArray()))
        {
            setApplicationReturnValue (*exitCode);
            quit();
            return;
        }

        // Without a display the window could never show: say so rather than run unseen.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fputs ("Zentrova3: there is no display to show the window on (DISPLAY is not set, or its X server "
                        "cannot be reached); zen-render plays without one\n", stderr);
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // Installed after the framework's own Ctrl-C handler, which would quit without
        // storing the processor state.
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
        queuedWindowEvents = std::make_unique<QueuedWindowEvents>();

        // Building the window holds the message thread (the processor with its library,
        // the editor with its lists): a quit meanwhile ends the program at once.
        quitSignals->startBegins();
        mainWindow.reset (makeMainWindow());
        mainWindow->onQuit = [this]
        {
            quitReason = "its window was closed";
            quit();
        };
        // From the moment the window can be seen, a quit takes the orderly way and writes
        // the settings; the message loop answers it as soon as it runs, a moment later.
        quitSignals->startFinished();
        mainWindow->setVisible (true);

        // A settings file that could not be read was moved aside at start: the musician
        // hears where it went once the window shows.
        if (const auto refusal = getSettings().takeRefusal())
            alertSettingsRefused (*refusal);
    }

    void shutdown() override
    {
        // Whoever ends the program, the terminal says why.
        if (mainWindow != nullptr)
            std::fprintf (stderr, "Zentrova3: quitting: %s\n", quitReason.toRawUTF8());

        // The file is written before the devices close. No alert can show any more: a
        // failure is one line on stderr.
        if (mainWindow != nullptr)
            mainWindow->storeSettings();
        if (settings != nullptr)
            settings->savePending();
        // (The instrument's own settings file, with the browser's folders, program-change
        // slots and controller mappings, was written when the quit stored the processor's
        // state: a processor writes it with every state it gives.)

        // Every change of the patch library is committed as an act as it is made (a save
        // before it returns); what is left is committed now, before the rest of the shutdown
        // is bounded. The library file itself is written by the next start (or by another
        // instance), so the quit never waits for a write.
        tessel::upb::LibraryStore::commitActsOfAll();

        // Everything is written: the window goes from the screen at once, and closing the
        // rest (the editor's lists and the instrument's library, which take a while when the
        // library is large) may not hold the program for long.
        if (quitSignals != nullptr)
            quitSignals->settingsWritten();
        if (mainWindow != nullptr)
            mainWindow->setVisible (false);
        mainWindow = nullptr;
        queuedWindowEvents = nullptr;
        if (settings != nullptr)
            settings->savePending();

        // The JACK clients close on the JACK thread: a moment for them to close cleanly, no
        // more, as a server that no longer answers may hold them for good.
        jack::thread::waitUntilIdle (jackClosePatienceMs);
    }

    void systemRequestedQuit() override
    {
        if (const auto sig = QuitSignals::lastSignal(); sig != 0)
            quitReason = "signal " + juce::String (::strsignal (sig)) + " (" + juce::String (sig) + ")";
        else
            quitReason = "the system asked it to";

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
            &getSettings(), {}, {});
    }

    // Opened on first use. While the program runs, a delayed save that fails shows an alert.
    StandaloneSettingsFile& getSettings()
    {
        if (settings == nullptr)
        {
            settings = std::make_unique<StandaloneSettingsFile>();
            settings->onWriteFailure = [] (const juce::File& file) { alertSettingsNotSaved (file); };
        }
        return *settings;
    }

private:
    static constexpr int jackClosePatienceMs = 2000;

    juce::String quitReason { "it was asked to" };
    std::unique_ptr<StandaloneSettingsFile> settings;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<QueuedWindowEvents> queuedWindowEvents;
};
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tessel::PluginStandalone();
}
