#pragma once

// Small fixtures of the library tests: patch trees, patch files in scratch folders, and
// a listener that records what the library told it and on which thread.

#include "patches/library/LibraryActs.h"
#include "patches/library/MDL_Manager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tessel::test::library
{
    using namespace tessel::upb;

    inline juce::File scratch (const juce::String& name)
    {
        auto folder = isolatedRoot().getChildFile ("scratch").getNonexistentChildFile (name, {}, false);
        folder.createDirectory();
        return folder;
    }

    // A complete patch of this instrument as the save form would produce it.
    inline juce::ValueTree makePatch (const juce::String& name, const juce::String& collection,
                                      const juce::String& types = "Bass,Lead,", const juce::String& timbres = "Dark,")
    {
        auto patch = createEmptyPatch();
        auto metadata = patch.getChildWithName (ids::metadata);
        metadata.setProperty (ids::name, name, nullptr)
                .setProperty (ids::author, "Tessel", nullptr)
                .setProperty (ids::collection, collection, nullptr)
                .setProperty (ids::types, types, nullptr)
                .setProperty (ids::timbres, timbres, nullptr);
        patch.getChildWithName (ids::parameterData)
             .appendChild (juce::ValueTree ("PARAM").setProperty ("id", "FilterFreq", nullptr)
                                                     .setProperty ("value", 0.5, nullptr),
                           nullptr);
        return patch;
    }

    inline juce::File writePatch (const juce::File& folder, const juce::ValueTree& patch, const juce::String& fileName)
    {
        const auto file = folder.getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (writePatchXml (patch, file)) << fileName;
        return file;
    }

    class RecordingLibraryListener : public MDL_Manager::Listener
    {
    public:
        void patchSelectionChanged (juce::ValueTree entry) override { selections.add (entry); note(); }
        void entryAdded (juce::ValueTree entry) override { added.add (entry); note(); }
        void libraryChanged (juce::ValueTree entry) override { changes.add (entry); ++changeCount; note(); }

        juce::Array<juce::ValueTree> selections, added, changes;
        std::atomic<int> changeCount { 0 };
        std::atomic<bool> calledOffMessageThread { false };

    private:
        void note()
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                calledOffMessageThread = true;
        }
    };

    // Whether the library held an entry for the path each time its listeners heard that it
    // changed: what a browser showing it drew.
    class PresenceAtEachChange : public MDL_Manager::Listener
    {
    public:
        PresenceAtEachChange (MDL_Manager& libraryToWatch, const juce::String& pathToLookFor)
            : library (libraryToWatch), path (pathToLookFor) { library.addListener (this); }
        ~PresenceAtEachChange() override { library.removeListener (this); }

        void libraryChanged (juce::ValueTree) override { held.push_back (library.findEntryByPath (path).isValid()); }

        std::vector<bool> held;

    private:
        MDL_Manager& library;
        juce::String path;
    };

    // Waits, without running the message loop, until a rescan has put its library in place
    // under a number above `after` (the database says so as the file is renamed into place);
    // its taking in is then still to come on the message thread. The number, or -1.
    inline juce::int64 waitForRescanInPlace (const juce::File& libraryFile, juce::int64 after = 0, int timeoutMs = 120000)
    {
        LibraryActs probe (libraryFile, tessel::treeLimits::library);
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        for (;;)
        {
            if (const auto snapshot = probe.counters().snapshot; snapshot > after)
                return snapshot;
            if (juce::Time::getMillisecondCounter() >= deadline)
                return -1;
            juce::Thread::sleep (1);
        }
    }

    // What the process writes to its standard error stream while this lives.
    class ErrorStreamCapture
    {
    public:
        ErrorStreamCapture()
        {
            std::fflush (stderr);
            saved = ::dup (STDERR_FILENO);
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            ::dup2 (fd, STDERR_FILENO);
            ::close (fd);
        }

        ~ErrorStreamCapture()
        {
            std::fflush (stderr);
            ::dup2 (saved, STDERR_FILENO);
            ::close (saved);
        }

        juce::String text() const
        {
            std::fflush (stderr);
            return file.loadFileAsString();
        }

    private:
        juce::File file { isolatedRoot().getNonexistentChildFile ("stderr", ".txt", false) };
        int saved = -1;
    };

    // A plain worker thread that runs one job, for tests of work done off the message thread.
    class Worker : public juce::Thread
    {
    public:
        explicit Worker (std::function<void (Worker&)> jobToRun) : juce::Thread ("library test worker"), job (std::move (jobToRun)) {}
        ~Worker() override { stopThread (5000); }
        void run() override { job (*this); }

    private:
        std::function<void (Worker&)> job;
    };
}
