#pragma once

// The program's own settings file, "Zentrova3.settings" in the product's user-data folder
// (Tessel/Zentrova3 under $XDG_CONFIG_HOME): the device setup, the input mute, the
// processor's state and the window's position. Written 3 s after the last change and at
// shutdown.
//
// The program keeps it in a `StandaloneSettingsFile`, which writes every save through a
// temporary sibling renamed over the file, so a failed write (a full disk, a folder that
// cannot be written) leaves the previous file whole. A failed write is never passed over:
// one line goes to the standard error stream, and while the program runs it is told
// (`onWriteFailure`) so that it can show an alert. The file's format is the framework's
// properties file in XML, as a plain `juce::PropertiesFile` with these options reads it.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace tessel
{
juce::PropertiesFile::Options standaloneSettingsOptions();

class StandaloneSettingsFile : public juce::PropertiesFile
{
public:
    explicit StandaloneSettingsFile (const Options& options = standaloneSettingsOptions());
    // Writes changes still pending; a failure gives the line on the standard error stream.
    ~StandaloneSettingsFile() override;

    // Writes pending changes now. True when there were none or they were written.
    bool savePending();
    bool hasPendingChanges() const noexcept { return pending; }

    // Called on the message thread after a delayed save failed (not at shutdown), with the
    // file that was not written. It is called once until a save succeeds again.
    std::function<void (const juce::File&)> onWriteFailure;

    // The text the file holds for the current values.
    juce::String createFileText();

private:
    void propertyChanged() override;

    struct DelayedSave : juce::Timer
    {
        explicit DelayedSave (StandaloneSettingsFile& f) : file (f) {}
        void timerCallback() override;
        StandaloneSettingsFile& file;
    };

    const int delayBeforeSaving;
    bool pending = false;
    bool failureReported = false;
    juce::String lastFailedText;
    DelayedSave delayedSave { *this };
};

// The alert that says the settings file could not be written, over whatever window shows.
void alertSettingsNotSaved (const juce::File& file);
}
