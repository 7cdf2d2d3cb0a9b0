#pragma once

// A fresh home with a small tagged library in the user patch folder, the product's patch
// manager over it, and a parent component for alerts: the ground the library view and
// the browser stand on in tests. Also helpers to answer the newest alert.

#include "browser/PatchBrowserBase.h"
#include "tests/patches/library/LibraryTestSupport.h"
#include "tests/patches/manager/ManagerTestSupport.h"

namespace tessel::test::browser
{
struct PatchSpec
{
    const char* name;
    const char* collection;
    const char* category = "";
    const char* types = "";
    const char* timbres = "";
    const char* author = "Tessel";
    const char* notes = "";
};

inline juce::File writeSpecPatch (const juce::File& folder, const PatchSpec& spec)
{
    auto patch = tessel::test::library::makePatch (spec.name, spec.collection, spec.types, spec.timbres);
    patch.getChildWithName ("metadata")
         .setProperty ("category", spec.category, nullptr)
         .setProperty ("author", spec.author, nullptr)
         .setProperty ("notes", spec.notes, nullptr);
    return tessel::test::library::writePatch (folder, patch, juce::String (spec.name) + ".xml");
}

struct LibraryHome
{
    explicit LibraryHome (std::initializer_list<PatchSpec> patches,
                          const tessel::TreeLimits& libraryLimits = tessel::treeLimits::library)
    {
        tessel::test::isolateHome();
        folder = tessel::test::manager::userPatchFolder();
        for (const auto& spec : patches)
            writeSpecPatch (folder, spec);
        host = std::make_unique<tessel::test::manager::ManagerHost> (libraryLimits);
        manager().guiState = std::make_shared<juce::ValueTree> (tessel::upb::PatchBrowserBase::createGuiState());
        parent.setSize (1200, 800);
    }

    tessel::upb::PatchManager& manager() { return host->manager; }
    tessel::upb::MDL_Manager& library() { return *host->manager.library; }
    juce::String pathOf (const juce::String& name) const { return folder.getChildFile (name + ".xml").getFullPathName(); }

    juce::File folder;
    std::unique_ptr<tessel::test::manager::ManagerHost> host;
    juce::Component parent;
};

// The newest alert of the manager, or none.
inline tessel::gui::AlertComponentBase* newestAlert (tessel::gui::AlertManager& alerts)
{
    return alerts.getAlerts().isEmpty() ? nullptr : alerts.getAlerts().getLast();
}

inline juce::String alertText (tessel::gui::AlertManager& alerts)
{
    auto* alert = newestAlert (alerts);
    return alert != nullptr ? alert->title + "|" + alert->message : juce::String();
}

// Clicks the newest alert's button with the label.
inline void pressAlertButton (tessel::gui::AlertManager& alerts, const juce::String& label)
{
    auto* alert = dynamic_cast<tessel::gui::AlertWithButtons*> (newestAlert (alerts));
    ASSERT_NE (alert, nullptr);
    for (auto* button : alert->buttons)
        if (button->getButtonText() == label)
        {
            button->triggerClick();
            tessel::test::pumpUntil ([&] { return alerts.getAlerts().indexOf (alert) < 0; }, 2000);
            return;
        }
    FAIL() << "no button " << label;
}
}
