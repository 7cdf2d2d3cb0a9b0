#include "standalone/StandaloneSettings.h"

#include "platform/FileOperations.h"
#include "platform/Folders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessel
{
juce::PropertiesFile::Options standaloneSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zentrova3";
    options.filenameSuffix = ".settings";
    // An absolute folder: the framework would otherwise put it straight into the home.
    options.folderName = platform::productUserDataFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

namespace
{
    // The framework's own writing stays off: every save goes through savePending.
    juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

StandaloneSettingsFile::StandaloneSettingsFile (const Options& options)
    : juce::PropertiesFile (withoutOwnSaving (options)), delayBeforeSaving (options.millisecondsBeforeSaving)
{
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    delayedSave.stopTimer();
    savePending();
}

juce::String StandaloneSettingsFile::createFileText()
{
    // As the framework writes a properties file in XML: one VALUE per key, a value that is
    // itself XML as a child element.
    juce::XmlElement doc ("PROPERTIES");
    const juce::ScopedLock lock (getLock());
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }
    return doc.toString();
}

bool StandaloneSettingsFile::savePending()
{
    if (! pending)
        return true;

    // The same values that just failed are not tried again (at shutdown the file closes
    // right after the last save): one failure, one line.
    const auto text = createFileText();
    if (text == lastFailedText)
        return false;

    const auto file = getFile();
    const auto folder = file.getParentDirectory();
    bool written = false;
    if (const auto made = platform::createFolderIfMissing (folder); made.failed())
        std::fprintf (stderr, "Zentrova3: could not write %s: %s\n", file.getFullPathName().toRawUTF8(),
                      made.getErrorMessage().toRawUTF8());
    else
        written = platform::replaceFileWithText (file, text);   // says why on failure

    if (written)
    {
        pending = false;
        failureReported = false;
        lastFailedText = {};
    }
    else
    {
        lastFailedText = text;
    }
    return written;
}

void StandaloneSettingsFile::propertyChanged()
{
    juce::PropertiesFile::propertyChanged();
    pending = true;
    if (delayBeforeSaving >= 0)
        delayedSave.startTimer (juce::jmax (1, delayBeforeSaving));
}

void StandaloneSettingsFile::DelayedSave::timerCallback()
{
    stopTimer();
    if (file.savePending() || file.failureReported)
        return;

    file.failureReported = true;
    if (file.onWriteFailure)
        file.onWriteFailure (file.getFile());
}

void alertSettingsNotSaved (const juce::File& file)
{
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "WARNING",
        "The program's settings could not be saved to\n" + file.getFullPathName()
            + "\n\nThe disk may be full, or the folder cannot be written. The settings saved before are kept.");
}
}
