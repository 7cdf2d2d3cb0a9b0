#pragma once

// The product's patch manager over the instrument's parameter tree, macros and tables,
// without a processor around it; a listener that writes down what the manager told it;
// and small patch-file helpers.

#include "engine/tables/TableSet.h"
#include "patches/manager/Zen_PatchManager.h"
#include "patches/patchfile/PatchFile.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "platform/Folders.h"
#include "model/macros/MacroManager.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/settings/Settings.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessel::test::manager
{
    namespace ids = tessel::upb::ids;

    // Built in the order the processor builds these members; the manager is built last, so
    // it reads whatever factory patches and settings the test put into the home first.
    // Its library file holds what the limits allow (the product's by default).
    struct ManagerHost : tessel::BareAudioProcessor
    {
        explicit ManagerHost (const tessel::TreeLimits& libraryLimits = tessel::treeLimits::library)
            : parameters (*this, &undoManager, ids::parameterData),
              macroManager (parameters),
              manager (parameters, libraryLimits)
        {
            parameters.initListener (&perInstanceSettings);
            manager.macroManager = &macroManager;
            manager.tables = &tables;

            // A library rebuilt at start completes in the background, as does the check
            // of a stored library's files; the tests over this host start from the whole
            // library, as a user who waits a moment does.
            EXPECT_TRUE (pumpUntil ([this] { return ! manager.library->isRebuildingInBackground()
                                                    && ! manager.library->isCheckingFiles(); }, 60000));
        }

        float plain (const char* identifier)
        {
            auto* p = parameters.getParameter (identifier);
            return p->convertFrom0to1 (p->getValue());
        }

        ZentrovaParameter& parameter (const char* identifier)
        {
            return *dynamic_cast<ZentrovaParameter*> (parameters.getParameter (identifier));
        }

        juce::UndoManager undoManager;
        juce::ValueTree perInstanceSettings { tessel::settings::createPerInstanceSettings() };
        Zen_ValueTreeState parameters;
        tessel::MacroManager macroManager;
        TableSet tables;
        Zen_PatchManager manager;
    };

    // What the manager told its listeners, in order: "about", "changed", "quick" and
    // "warning", and the thread each arrived on.
    struct RecordingListener : tessel::upb::PatchManager::Listener
    {
        void patchAboutToChange (tessel::upb::PatchManager&) override { note ("about"); }
        void patchChanged (tessel::upb::PatchManager&) override { note ("changed"); }
        void patchQuickSaved (tessel::upb::PatchManager&) override { note ("quick"); }
        void showWarning (juce::String text) override { warnings.add (text); note ("warning"); }

        void note (const juce::String& event)
        {
            events.add (event);
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                offMessageThread = true;
        }

        juce::StringArray events, warnings;
        bool offMessageThread = false;
    };

    inline juce::File userPatchFolder()
    {
        auto folder = tessel::platform::productDocumentsFolder().getChildFile ("User Patches");
        folder.createDirectory();
        return folder;
    }

    inline juce::File trashFiles()
    {
        return tessel::platform::commonDataFolder().getChildFile ("Trash/files");
    }

    // A library-valid patch of this instrument with one parameter value.
    inline juce::ValueTree makePatch (const juce::String& name, const char* parameterID = "FilterFreq", double value = 440.0)
    {
        auto patch = tessel::upb::createEmptyPatch();
        patch.getChildWithName (ids::metadata)
             .setProperty (ids::name, name, nullptr)
             .setProperty (ids::collection, "User", nullptr);
        patch.getChildWithName (ids::parameterData)
             .appendChild (juce::ValueTree ("PARAM", { { "id", parameterID }, { "value", value } }), nullptr);
        return patch;
    }

    inline juce::File writePatch (const juce::File& folder, const juce::ValueTree& patch)
    {
        const auto file = folder.getChildFile (patch.getChildWithName (ids::metadata)[ids::name].toString() + ".xml");
        EXPECT_TRUE (tessel::upb::writePatchXml (patch, file));
        return file;
    }

    // The save form's metadata for a patch name.
    inline juce::ValueTree saveForm (const juce::String& name, const juce::String& collection = "User")
    {
        return juce::ValueTree (ids::metadata, { { ids::name, name }, { ids::collection, collection },
                                                 { "macro_label1", "Cutoff" } });
    }

    inline juce::ValueTree readPatch (const juce::File& file)
    {
        const auto xml = tessel::upb::readPatchXml (file);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    class Manager : public ::testing::Test
    {
    protected:
        void SetUp() override { tessel::test::isolateHome(); }
    };
}
