#pragma once

// The row of buttons along the bottom of the patch browser: "Init Patch", "Prev", "Next",
// "Close" from the left; the audition control, "Random" and "Prog Change" from the right,
// where the save dialog's "Clear Boxes" and "Save" take the places of "Random" and
// "Prog Change". The bar only holds and places them; the browser and the editor's header
// give them their actions. Three layouts follow the browser's three views.
//
// The audition toggle stores its state as "auditionModeActive" in the browser's shared
// GUI-state tree, and the bar follows that property, so the audition state survives a
// closed editor. Message thread.

#include "browser/widgets/AuditionComponent.h"
#include "model/listeners/ValueTreeListener.h"

#include <memory>
#include <vector>

namespace tessel::upb
{
class BottomBar : public GUI_Base, public juce::Component
{
public:
    // Without program-change buttons in the VST3 plug-in.
    explicit BottomBar (AuditionProcessor* audition, bool withProgramChange = true);
    ~BottomBar() override;

    void setGuiProperties (std::shared_ptr<juce::ValueTree>& guiProperties);

    virtual void showLibraryLayout();
    virtual void showSaveMenuLayout();
    virtual void showDirectoryMenuLayout();

    // The menus whose item height follows the editor's scale: the audition note menu.
    std::vector<TransformablePopup*> getScaledPopups() { return { &auditionControl.noteSelector.popup }; }

    void paint (juce::Graphics&) override;
    void resized() override;

    AuditionComponent auditionControl;
    juce::TextButton previousButton { "Prev" }, nextButton { "Next" }, initButton { "Init Patch" },
        closeButton { "Close" }, randomButton { "Random" }, programChangeButton { "Prog Change" };
    AltButton saveButton;
    juce::TextButton clearButton { "Clear Boxes" };

private:
    void guiPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);

    tessel::ValueTreeListener guiListener;
    std::shared_ptr<juce::ValueTree> guiProperties;
    bool withProgramChange;
};
}
