#include "standalone/StandaloneSettings.h"

#include "platform/Folders.h"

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
}
