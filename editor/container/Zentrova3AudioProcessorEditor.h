#pragma once

// The window content a host (or the standalone program) shows for one instrument.
//
// One fixed design of 2600 x 1313 design pixels (the container) is drawn through one
// scale transform at whatever size the editor has; the aspect ratio is fixed, the
// minimum is a fifth of the design and the maximum 97% of the main display's user area
// at opening. The size a user gives the editor is stored in the user settings, so the
// next editor of any instance opens at it.
//
// The opening size is the editor's own choice: many hosts take it as it is, without
// asking the limits, and build their window around it (a title bar, often a bar of their
// own above the view). So it fits the free area of the screen it opens on with room for
// those bars, at the design's proportions; a stored size that fits is kept as it was.
//
// In a plug-in host the editor's window lives inside the host's; the keyboard focus a
// click gives (a text field's) is kept there (gui/widgets/EmbeddedWindowFocus.h).
// Message thread only.

#include "editor/container/Zen_PluginGUIContainer.h"
#include "gui/widgets/EditorsOpen.h"
#include "gui/widgets/EmbeddedWindowFocus.h"

class Zentrova3AudioProcessor;

class Zentrova3AudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::DragAndDropContainer,
                                      public juce::ValueTree::Listener
{
public:
    explicit Zentrova3AudioProcessorEditor (Zentrova3AudioProcessor&);
    ~Zentrova3AudioProcessorEditor() override;

    static constexpr int startWidth = (int) (2600 * 0.6), startHeight = (int) (1313 * 0.6);
    static constexpr int minimumWidth = (int) (2600 * 0.2), minimumHeight = (int) (1313 * 0.2);

    // Height left on a screen for what a host puts above and around its plug-in's view.
    static constexpr int roomForHostBars = 100;

    // The size an editor opens at on a screen with this free area: the stored size (the
    // start size when either side is -1) when it fits, else the largest size at the
    // design's proportions that does, never below the minimum.
    static juce::Point<int> openingSize (int storedWidth, int storedHeight, juce::Rectangle<int> freeArea);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    Zen_PluginGUIContainer& getContainer() noexcept { return *container; }
    tessel::InstrumentContext& getContext() noexcept { return context; }

private:
    // First, so that it goes after everything that shows an image.
    tessel::gui::EditorsOpen countedAsOpen;
    const float designWidth = 2600.0f;
    const float designHeight = 1313.0f;
    tessel::InstrumentContext context;
    std::unique_ptr<Zen_PluginGUIContainer> container;
    std::shared_ptr<juce::ValueTree> userSettings;
    std::unique_ptr<tessel::gui::EmbeddedWindowFocus> embeddedFocus;   // in a plug-in host only
    bool constructed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zentrova3AudioProcessorEditor)
};
