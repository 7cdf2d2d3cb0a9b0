#include "standalone/StandaloneSettings.h"

#include "patches/patchfile/PatchFile.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tessel
{
const XmlLimits standaloneSettingsLimits { upb::maxPatchFileBytes / 3 * 4 + 1024 * 1024, 65536, 256, 1024,
                                           upb::maxPatchNameBytes };

std::unique_ptr<juce::XmlElement> parseSettingsValueXml (const juce::String& value)
{
    // Most values are numbers or the state in base 64, which no XML reader takes: they are
    // not copied for a check.
    if (! value.trimStart().startsWithChar ('<'))
        return nullptr;
    return parseUntrustedXml (value.toRawUTF8(), value.getNumBytesAsUTF8(), standaloneSettingsLimits);
}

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

// The framework's file is an empty path, so its own reading finds nothing: the file is read
// here instead.
StandaloneSettingsFile::StandaloneSettingsFile (const Options& options)
    : juce::PropertiesFile (juce::File(), withoutOwnSaving (options)),
      file (options.getDefaultFile()), delayBeforeSaving (options.millisecondsBeforeSaving)
{
    load();
}

namespace
{
    // The values of a settings file as the framework's properties file reads them: each
    // "VALUE" with a name, its value the "val" attribute, or its first child element
    // written on one line when it has one.
    void readValues (const juce::XmlElement& root, juce::StringPairArray& values)
    {
        for (auto* e : root.getChildIterator())
        {
            if (! e->getTagName().equalsIgnoreCase ("VALUE"))
                continue;
            const auto name = e->getStringAttribute ("name");
            if (name.isEmpty())
                continue;
            if (auto* child = e->getFirstChildElement())
                values.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            else
                values.set (name, e->getStringAttribute ("val"));
        }
    }

    // Why the file cannot be read as a settings file; empty when its values were read.
    juce::String readSettingsFile (const juce::File& file, juce::StringPairArray& values)
    {
        juce::MemoryBlock data;
        juce::String reason;
        if (! platform::readRegularFile (file, standaloneSettingsLimits.maxBytes, data, &reason))
            return reason.isNotEmpty() ? reason : juce::String ("it cannot be read");
        if (data.isEmpty())
            return {};   // nothing was kept in it

        const auto xml = parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize(),
                                            standaloneSettingsLimits, &reason);
        if (xml == nullptr)
            return reason.isNotEmpty() ? reason : juce::String ("it is not XML");
        if (! xml->getTagName().equalsIgnoreCase ("PROPERTIES"))
            return "it is no settings file";

        readValues (*xml, values);
        return {};
    }

    // A free name beside the file for a copy that was refused: "Zentrova3 (refused).settings",
    // then "Zentrova3 (refused 2).settings" and so on.
    juce::File refusedSibling (const juce::File& file)
    {
        for (int n = 1;; ++n)
        {
            const auto candidate = file.getSiblingFile (file.getFileNameWithoutExtension()
                                                        + (n == 1 ? juce::String (" (refused)") : " (refused " + juce::String (n) + ")")
                                                        + file.getFileExtension());
            if (! candidate.exists() && ! candidate.isSymbolicLink())
                return candidate;
        }
    }
}

void StandaloneSettingsFile::load()
{
    if (! file.exists())
        return;

    juce::StringPairArray values;
    const auto reason = readSettingsFile (file, values);
    if (reason.isEmpty())
    {
        const juce::ScopedLock lock (getLock());
        getAllProperties().addArray (values);
        return;
    }

    // The program could not start again while it stays: it goes aside, whole.
    const auto aside = refusedSibling (file);
    const bool moved = file.moveFileTo (aside);
    refusal = Refusal { file, reason, moved ? aside : file };
    if (moved)
        std::fprintf (stderr, "Zentrova3: the settings file %s could not be read (%s); it was moved to %s, "
                              "and the program starts with its default settings\n",
                      file.getFullPathName().toRawUTF8(), reason.toRawUTF8(), aside.getFullPathName().toRawUTF8());
    else
        std::fprintf (stderr, "Zentrova3: the settings file %s could not be read (%s), nor moved aside; "
                              "the program starts with its default settings\n",
                      file.getFullPathName().toRawUTF8(), reason.toRawUTF8());
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    delayedSave.stopTimer();
    savePending();
}

namespace
{
    // As the framework writes a properties file in XML: one VALUE per key, a value that is
    // itself XML as a child element; the keys left out are not written.
    juce::String propertiesText (const juce::StringPairArray& values, const juce::StringArray& leftOut)
    {
        juce::XmlElement doc ("PROPERTIES");
        for (int i = 0; i < values.size(); ++i)
        {
            if (leftOut.contains (values.getAllKeys()[i]))
                continue;
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", values.getAllKeys()[i]);
            if (auto child = parseSettingsValueXml (values.getAllValues()[i]))
                e->addChildElement (child.release());
            else
                e->setAttribute ("val", values.getAllValues()[i]);
        }
        return doc.toString();
    }

    // Why the program's own reading refuses the text (empty when it reads it).
    juce::String refusalOf (const juce::String& text)
    {
        return untrustedXmlRefusal (text.toRawUTF8(), text.getNumBytesAsUTF8(), standaloneSettingsLimits);
    }
}

juce::String StandaloneSettingsFile::createFileText()
{
    // The file is read within standaloneSettingsLimits, and one it cannot read goes aside
    // with every setting in it. A value read from a file near the limit can grow when it is
    // written again (the writer escapes what the file held unescaped), and the processor's
    // state has no limit of its own: so the largest values are left out (the state, which
    // the program never restores, before all else) until the file reads back, each named
    // on the error stream.
    const juce::ScopedLock lock (getLock());
    const auto& values = getAllProperties();
    juce::StringArray leftOut;
    auto text = propertiesText (values, leftOut);
    while (refusalOf (text).isNotEmpty())
    {
        int largest = -1;
        for (int i = 0; i < values.size(); ++i)
            if (! leftOut.contains (values.getAllKeys()[i])
                && (largest < 0 || values.getAllValues()[i].getNumBytesAsUTF8() > values.getAllValues()[largest].getNumBytesAsUTF8()))
                largest = i;
        if (largest < 0)
            break;
        const auto key = values.getAllKeys()[largest];
        std::fprintf (stderr, "Zentrova3: the settings file %s leaves out \"%s\" (%d bytes): with it the file could not be read back\n",
                      file.getFullPathName().toRawUTF8(), key.toRawUTF8(), (int) values.getAllValues()[largest].getNumBytesAsUTF8());
        leftOut.add (key);
        text = propertiesText (values, leftOut);
    }
    return text;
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

    const auto folder = file.getParentDirectory();
    bool written = false;
    if (const auto refusal = refusalOf (text); refusal.isNotEmpty())
        std::fprintf (stderr, "Zentrova3: could not write %s: the program could not read it back (%s)\n",
                      file.getFullPathName().toRawUTF8(), refusal.toRawUTF8());
    else if (const auto made = platform::createFolderIfMissing (folder); made.failed())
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

void alertSettingsRefused (const StandaloneSettingsFile::Refusal& refusal)
{
    const auto where = refusal.movedTo != refusal.file
                           ? "It was moved to\n" + refusal.movedTo.getFullPathName() + "\nso that nothing in it is lost."
                           : juce::String ("It could not be moved aside.");
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "WARNING",
        "The program's settings could not be read from\n" + refusal.file.getFullPathName() + "\n(" + refusal.reason
            + ").\n\n" + where + "\n\nThe program started with its default settings.");
}
}
