#pragma once

// The product's folders on Linux. Every subsystem asks here, so they all agree.
//
// The XDG variables are read directly: JUCE 7.0.5 ignores $XDG_CONFIG_HOME and maps
// the common application-data folder to /opt, neither of which suits a per-user install.
//
//   user data     $XDG_CONFIG_HOME (default ~/.config)      settings, metadata library
//   common data   $XDG_DATA_HOME   (default ~/.local/share) factory patches, archive, tables, CC
//   documents     the XDG documents folder (default ~/Documents)  user patches
//   desktop       the XDG desktop folder                     file choosers start here
//   temporary     private per-user folder (mode 0700)        extracted images, work files

#include <juce_core/juce_core.h>

namespace tessel::platform
{
    // Base folders (no product path appended).
    juce::File userDataFolder();
    juce::File commonDataFolder();
    juce::File documentsFolder();
    juce::File desktopFolder();
    juce::File cacheFolder();     // $XDG_CACHE_HOME, default ~/.cache

    // "$XDG_RUNTIME_DIR/Zentrova3" when that variable names a writable folder, else
    // "$XDG_CACHE_HOME/Tessel/Zentrova3/tmp" (default ~/.cache/...). Created with mode
    // 0700 on first use; an existing folder is tightened to 0700.
    juce::File privateTempFolder();

    // The product folder "Tessel/Zentrova3" under each base folder.
    juce::File productUserDataFolder();    // userDataFolder()/Tessel/Zentrova3
    juce::File productCommonDataFolder();  // commonDataFolder()/Tessel/Zentrova3
    juce::File productDocumentsFolder();   // documentsFolder()/Tessel/Zentrova3
    juce::File productCacheFolder();       // cacheFolder()/Tessel/Zentrova3

    // The user's home folder as the environment gives it.
    juce::File homeFolder();

    // "Contents/Resources" of the VST3 bundle this code was loaded from: what the plug-in
    // carries for an install that lacks the data folder. The empty file when the code does
    // not run from a bundle (the standalone program, tools, tests).
    juce::File bundleResourcesFolder();

    // Makes a folder the program writes into, with its missing parents, one level at a
    // time. Succeeds at once when the folder is there. A level that another process makes
    // between our look and our own mkdir (instances starting together on a fresh home all
    // make the same folders) counts as made. A failure's message names the folder and the
    // reason, as a musician reads it ("Could not create the folder /x/y: Permission denied").
    // Any thread.
    juce::Result createFolderIfMissing (const juce::File& folder);

    // Called with each level createFolderIfMissing found missing, just before it makes it.
    // Tests stand in there for another process; the product sets none. Set it while no
    // other thread makes folders.
    using FolderLevelHook = void (*) (const juce::File& level);
    void setBeforeMakingFolderLevel (FolderLevelHook hook);
}
