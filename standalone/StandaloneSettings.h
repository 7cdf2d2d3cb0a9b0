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
//
// The file is read like every other file that comes from outside (model/UntrustedXml.h):
// a regular file of at most standaloneSettingsLimits, in bounded stack and linear time.
// The framework's own reading of the file is never used (it recurses once per nesting
// level, so a deep file ended the program at every start). A file that cannot be read is
// moved aside, never deleted, and named on the standard error stream and, once the window
// shows, in an alert; the program starts with its defaults. A value that is itself XML
// (the device setup) is parsed within the same limits wherever it is read.

#include "model/UntrustedXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessel
{
juce::PropertiesFile::Options standaloneSettingsOptions();

// What the file may hold: five keys, one of them the processor's state in base 64 (4 bytes
// of text for 3 of a host state, which is read within a patch file's limits), the device
// setup (its devices, and one element per MIDI input the user opened), a few numbers.
// Everything but the state is a few kilobytes: the state's largest text plus 1 MB, and
// nodes, names and attributes far above what the device setup of a large studio holds.
extern const XmlLimits standaloneSettingsLimits;

// A value of the file read as XML (as the device setup is kept), within the file's limits:
// nullptr for text that is no XML element or is refused.
std::unique_ptr<juce::XmlElement> parseSettingsValueXml (const juce::String& value);

class StandaloneSettingsFile : public juce::PropertiesFile
{
public:
    explicit StandaloneSettingsFile (const Options& options = standaloneSettingsOptions());
    // Writes changes still pending; a failure gives the line on the standard error stream.
    ~StandaloneSettingsFile() override;

    // The file the settings are read from and written to.
    const juce::File& getFile() const noexcept { return file; }

    // Writes pending changes now. True when there were none or they were written.
    bool savePending();
    bool hasPendingChanges() const noexcept { return pending; }

    // Called on the message thread after a delayed save failed (not at shutdown), with the
    // file that was not written. It is called once until a save succeeds again.
    std::function<void (const juce::File&)> onWriteFailure;

    // The text the file holds for the current values: all of them, or, when the program
    // could not read that back, without the largest ones (named on the error stream).
    juce::String createFileText();

    // A file found at start that could not be read: why, and where it went.
    struct Refusal
    {
        juce::File file;
        juce::String reason;
        juce::File movedTo;   // the file itself when it could not be moved
    };

    // The refusal of the file found at start, once (for the alert the window shows).
    std::optional<Refusal> takeRefusal() { return std::exchange (refusal, std::nullopt); }

private:
    void propertyChanged() override;
    void load();

    struct DelayedSave : juce::Timer
    {
        explicit DelayedSave (StandaloneSettingsFile& f) : file (f) {}
        void timerCallback() override;
        StandaloneSettingsFile& file;
    };

    const juce::File file;
    const int delayBeforeSaving;
    bool pending = false;
    bool failureReported = false;
    juce::String lastFailedText;
    std::optional<Refusal> refusal;
    DelayedSave delayedSave { *this };
};

// The alert that says the settings file could not be written, over whatever window shows.
void alertSettingsNotSaved (const juce::File& file);

// The alert that says the settings file found at start could not be read and where it went.
void alertSettingsRefused (const StandaloneSettingsFile::Refusal& refusal);
}
