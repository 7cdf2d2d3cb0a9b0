/*
 * Routes opening and closing of the browser through one flag: a click writes isBrowserVisible, the
 * tree notifies valueTreePropertyChanged, and that handler shows or hides the browser and lights
 * Browse or Save. When only the page inside an open browser changes, the flag stays true and the
 * tree stays silent, so the handler is called directly. A click on the heart goes to the browser,
 * while the heart itself follows the patch metadata without firing its click action. The settings
 * trees and the patch manager are raw pointers that must outlive the header, because its
 * destructor unregisters from them.
 */
#pragma once

// The header bar: the maker's logo, Browse, the favourite heart, the patch-name display
// with the previous and next buttons, Save, and Settings. It keeps the browser's
// visibility, the favourite state and the browser's font scale in step with the
// per-instance settings ("isBrowserVisible"), the current patch and the user settings
// ("upbFontSize"). A click on the patch name toggles the browser like Browse.
//
// Wiring, in this order, by the editor's container: setInstanceSettings,
// setUserSettings, setPatchBrowser, setPatchManager. Message thread only.

#include "editor/header/HeaderComponent_LookAndFeel.h"
#include "gui/skin/DecodedImageCache.h"
#include "gui/widgets/DrawableButton.h"
#include "gui/widgets/PeerlessWhileHidden.h"
#include "editor/header/CurrentPatch.h"
#include "patches/manager/PatchManager.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/resources/EmbeddedResources.h"
#include "model/settings/SettingsIds.h"
#include "model/tree/Zen_ValueTreeState.h"
#include "processor/plugin/InstrumentContext.h"

namespace tessel::gui
{
namespace header
{
    inline constexpr juce::uint32 iconOn = 0xffffffff, iconNormal = 0xffe8e2d8;

    inline std::unique_ptr<DrawableButton> makeIconButton (const char* svg, int size)
    {
        return std::make_unique<DrawableButton> (svg, (size_t) size, juce::Colour (iconOn), juce::Colour (iconNormal),
                                                 juce::Colour (iconNormal));
    }
}

// Both template arguments are used by shape, without a common base for the browser: a replacement
// must offer the calls made here. ParameterDisplay must be constructible from the
// InstrumentContext and have a value label and a timer.
template <typename ParameterDisplay, typename PatchBrowser>
class PluginHeaderComponent : public juce::Component,
                              public juce::ValueTree::Listener,
                              public tessel::upb::PatchManagerListener
{
public:
    // Only the logo, Settings and the display become visible here. The other buttons are created
    // now, so that layout and painting can use them, but they are shown in setPatchBrowser, where
    // they get the browser they act on.
    explicit PluginHeaderComponent (tessel::InstrumentContext& context)
        : parameterTree (context.parameters),
          settingsButton (header::makeIconButton (resources::settings_svg, resources::settings_svgSize)),
          browseButton (header::makeIconButton (resources::browse_svg, resources::browse_svgSize)),
          saveButton (header::makeIconButton (resources::save_svg, resources::save_svgSize)),
          favouriteButton (std::make_unique<DrawableButton> (
              resources::heartfilled_svg, (size_t) resources::heartfilled_svgSize, juce::Colour (header::iconNormal),
              resources::heartoutline_svg, (size_t) resources::heartoutline_svgSize, juce::Colour (header::iconNormal))),
          parameterDisplay (std::make_unique<ParameterDisplay> (context)),
          prevButton (header::makeIconButton (resources::upfilled_svg, resources::upfilled_svgSize)),
          nextButton (header::makeIconButton (resources::downfilled_svg, resources::downfilled_svgSize))
    {
        setLookAndFeel (&lookAndFeel);
        logo.setImage (DecodedImageCache::fromMemory (resources::TSgrey_png, resources::TSgrey_pngSize),
                       juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        addAndMakeVisible (logo);
        settingsButton->setTooltip ("Settings");
        addAndMakeVisible (*settingsButton);
        addAndMakeVisible (*parameterDisplay);
        // Clicks in the display land on the display or its labels, not on the header. Listening to
        // nested children is what brings them to mouseDown and mouseUp below.
        addMouseListener (this, true);
    }

    ~PluginHeaderComponent() override
    {
        // The look-and-feel is a member and is destroyed before the Component base, so the base
        // must stop referring to it first.
        setLookAndFeel (nullptr);
        // Each listener list holds a plain pointer to this header; staying registered would leave
        // the lists calling a destroyed object.
        if (patchManager != nullptr)
        {
            patchManager->listeners.remove (this);
            tessel::gui::currentPatchTree (*patchManager).removeListener (this);
        }
        if (instanceSettings != nullptr)
            instanceSettings->removeListener (this);
        if (userSettings != nullptr)
            userSettings->removeListener (this);
        // Destroys the window, and the content it owns, while the other members of this class are
        // still alive.
        settingsWindow.reset();
    }

    virtual void setInstanceSettings (juce::ValueTree* tree)
    {
        // The pointer is kept because a ValueTree listener belongs to the ValueTree object it was
        // added to; the destructor has to remove it from that same object.
        instanceSettings = tree;
        if (tree != nullptr)
            tree->addListener (this);
    }

    virtual void setUserSettings (juce::ValueTree* tree)
    {
        userSettings = tree;
        if (tree != nullptr)
            tree->addListener (this);
    }

    // Needs a non-null browser, which is used at once. It runs after both settings setters because
    // it reads the starting visibility and font size from them; registering as a listener does not
    // replay values already stored.
    void setPatchBrowser (PatchBrowser* newBrowser)
    {
        browser = newBrowser;
        // Sets the starting visibility directly. Browse and Save get their lit state later, from
        // the first run of the property handler.
        browser->setVisible (isBrowserVisibleSetting());

        browseButton->onClick = [this] { browseClicked(); };
        browseButton->setTooltip ("Browse");
        addAndMakeVisible (*browseButton);

        saveButton->onClick = [this] { saveClicked(); };
        saveButton->setTooltip ("Save");
        addAndMakeVisible (*saveButton);

        addAndMakeVisible (*favouriteButton);
        favouriteButton->setToggleable (true);
        // The button flips its own state before onClick runs, so the click action in
        // setPatchManager reads the new state, not the old one.
        favouriteButton->setClickingTogglesState (true);
        favouriteButton->updateImages();

        prevButton->setName ("PrevPatch");
        prevButton->onClick = [this] { browser->loadPreviousPatch(); };
        addAndMakeVisible (*prevButton);
        nextButton->setName ("NextPatch");
        nextButton->onClick = [this] { browser->loadNextPatch(); };
        addAndMakeVisible (*nextButton);

        // The first action closes the browser. The second loads the init patch and closes the
        // browser only when loadInitPatch returns true; otherwise it stays open. Both write the
        // flag instead of hiding the browser, so the buttons and the stored setting follow.
        browser->setBottomBarActions ([this] { setBrowserVisibleSetting (false); },
                                      [this] {
                                          if (browser->loadInitPatch())
                                              setBrowserVisibleSetting (false);
                                      });

        // The setting is a step index, not a percentage: 0 gives scale 1.0, and 3 gives 1.0 + 0.1
        // * 3 = 1.3. The same formula is used in valueTreePropertyChanged, so change both
        // together.
        if (userSettings != nullptr)
            browser->setFontScale (1.0f + 0.1f * (float) (*userSettings)[settings::ids::upbFontSize]);
    }

    // Needs a non-null manager. The final patchChanged call brings the heart up to date with the
    // patch that is already loaded, for which no notification will arrive.
    void setPatchManager (tessel::upb::PatchManager* manager)
    {
        patchManager = manager;
        patchManager->listeners.add (this);
        tessel::gui::currentPatchTree (*patchManager).addListener (this);

        favouriteButton->onClick = [this] {
            // Looks the current patch up in the library by its path. Without a library, or without
            // a matching path, the entry is an invalid ValueTree, and it is still passed on with
            // the new heart state.
            auto entry = patchManager->library != nullptr
                           ? patchManager->library->getLibraryTree().getChildWithProperty (
                               tessel::upb::ids::path, patchManager->getCurrentPatchPath())
                           : juce::ValueTree();
            if (browser != nullptr)
                browser->setPatchFavState (favouriteButton->getToggleState(), entry);
        };
        patchChanged (*patchManager);
    }

    void patchChanged (tessel::upb::PatchManager& manager) override
    {
        // A patch tree without metadata gives an invalid child, whose properties read as void and
        // therefore false, so the heart goes off.
        const auto metadata = tessel::gui::currentPatchTree (manager).getChildWithName (tessel::upb::ids::metadata);
        // Without dontSendNotification this would run onClick and send the state back to the
        // browser as if the user had clicked.
        favouriteButton->setToggleState ((bool) metadata[tessel::upb::ids::favourite], juce::dontSendNotification);
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // One handler serves the patch tree and both settings trees, so the property decides the
        // branch. The type check keeps a property of the same name on another kind of node from
        // moving the heart.
        if (tree.hasType (tessel::upb::ids::metadata) && property == tessel::upb::ids::favourite)
        {
            favouriteButton->setToggleState ((bool) tree[property], juce::dontSendNotification);
        }
        else if (property == settings::ids::isBrowserVisible)
        {
            const bool visible = tree[property];
            if (browser != nullptr)
            {
                browser->setVisible (visible);
                // At most one of the two buttons is lit. Open on the library: Browse on, Save off;
                // open on the save form: Browse off, Save on; closed: both off.
                browseButton->setToggleState (visible && ! browser->isSaveMenuVisible(), juce::dontSendNotification);
                saveButton->setToggleState (visible && browser->isSaveMenuVisible(), juce::dontSendNotification);
            }
        }
        else if (property == settings::ids::upbFontSize)
        {
            if (browser != nullptr)
                browser->setFontScale (1.0f + 0.1f * (float) tree[property]);
        }
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // A slider is matched to a parameter by its component name, which must equal the parameter
        // ID; other sliders are ignored.
        if (auto* slider = dynamic_cast<juce::Slider*> (event.originalComponent))
            if (parameterTree.getParameter (slider->getName()) != nullptr)
                parameterDisplay->showSliderValue (*slider);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (browser == nullptr)
            return;
        // The event's coordinates belong to the child that was clicked, so they are converted
        // before being compared with the display's bounds.
        const auto inHeader = event.getEventRelativeTo (this);
        const auto displayArea = parameterDisplay->getBounds();
        // Press and release must both lie in the display, so a drag that starts or ends elsewhere
        // does not toggle the browser. Clicks are also ignored while the value is being typed or
        // the display's timer is running.
        if (displayArea.contains (inHeader.getPosition()) && displayArea.contains (inHeader.getMouseDownPosition())
            && ! parameterDisplay->getValueLabel().isBeingEdited() && ! parameterDisplay->isTimerRunning())
            browseClicked();
    }

    void paint (juce::Graphics& g) override
    {
        const auto w = getWidth(), h = getHeight();
        g.fillAll (juce::Colour (0xff333335));

        // The gradient ends at the lower edge of the inner panel: at height 73 it runs from y = 5
        // to 63 + 5 = 68. The jmax calls keep the sizes from going negative in a very small
        // header.
        juce::ColourGradient gradient (juce::Colour (0xff454546), 2.0f, 5.0f, juce::Colour (0xff1f201f), 2.0f,
                                       (float) (juce::jmax (h - 10, 0) + 5), false);
        gradient.addColour (0.6, juce::Colour (0xff333334));
        g.setGradientFill (gradient);
        g.fillRect (1, 4, juce::jmax (w - 4, 0) + 2, juce::jmax (h - 10, 0) + 2);

        g.setColour (juce::Colour (0xff4f4e4e));
        g.fillRoundedRectangle (getNameBoxArea().toFloat(), 9.0f);
    }

    // The rounded box behind the heart, the patch name and the patch buttons.
    juce::Rectangle<int> getNameBoxArea() const
    {
        // Spans from the heart's left edge to the next button's right edge, with 15 pixels added
        // on both sides. With the heart at x = 330 and the next button ending at 696, the box
        // starts at 315 and is 366 + 30 = 396 wide. It relies on resized having placed the
        // buttons.
        const auto nextRight = nextButton->getRight(), favouriteX = favouriteButton->getX();
        return { juce::jmin (nextRight, favouriteX) - 15, parameterDisplay->getY(),
                 juce::jmax (nextRight - favouriteX, 0) + 30, parameterDisplay->getHeight() };
    }

    void resized() override
    {
        const auto w = getWidth(), h = getHeight();
        const auto dw = juce::roundToInt (0.25 * w), dh = juce::roundToInt (0.6 * h);
        // The display is centred first because both side areas are measured from its edges. At
        // 1000 by 73 it is 250 by 44 at x = 500 - 124 = 376, y = 36 - 21 = 15.
        parameterDisplay->setBounds (w / 2 - (dw - 1) / 2, h / 2 - (dh - 1) / 2, dw, dh);
        const auto display = parameterDisplay->getBounds();

        const auto a = juce::roundToInt (0.8 * h), b = juce::roundToInt (0.15 * h);
        leftArea = { 2 * margin, b, juce::jmax (display.getX() - 2 * margin, 0), juce::jmax (h - 2 * b, 0) };
        rightArea = { display.getRight(), b, juce::jmax (w - margin - display.getRight(), 0), juce::jmax (h - 2 * b, 0) };

        // Pieces are cut off the areas one after another, so the order of these calls is the order
        // on screen. A cut takes no more than what is left, so in a narrow header later buttons
        // shrink to nothing instead of overlapping.
        logo.setBounds (leftArea.removeFromLeft (juce::roundToInt (1.2 * baseSize)).withTrimmedTop (5).withTrimmedBottom (5));
        // Cut from the right, so the heart sits beside the display and Browse to the left of it.
        // In the 1000-pixel example a is 58, and the heart covers 330 to 364 after its margins.
        favouriteButton->setBounds (leftArea.removeFromRight (a).reduced (margin, 0));
        leftArea.removeFromRight (10);
        browseButton->setBounds (leftArea.removeFromRight (a).reduced (margin, 7));

        const auto patchButtonWidth = juce::roundToInt (0.2 * baseSize);
        prevButton->setBounds (rightArea.removeFromLeft (patchButtonWidth));
        rightArea.removeFromLeft (10);
        nextButton->setBounds (rightArea.removeFromLeft (patchButtonWidth));
        rightArea.removeFromLeft (margin + 10);
        saveButton->setBounds (rightArea.removeFromLeft (a).reduced (margin, 0));
        // Taken from the far end, so Settings stays at the right edge and the spare width falls
        // between it and Save.
        settingsButton->setBounds (rightArea.removeFromRight (a).reduced (margin, 0));
    }

    //==============================================================================
    // Browse: toggles the browser; while the save form is shown it returns to the library.
    void browseClicked()
    {
        // Switches from the save form to the library. The flag is already true and writing it
        // again would notify nobody, so the replay updates the lit buttons.
        if (browser->isVisible() && browser->isSaveMenuVisible())
        {
            browser->hideSaveMenu();
            replayBrowserVisibility();
            return;
        }
        // Leaves the save form even when the browser is hidden, so that it opens on the library.
        browser->hideSaveMenu();
        setBrowserVisibleSetting (! browser->isVisible());
    }

    // Save: Ctrl quick-saves; otherwise opens the save form, or closes the browser when
    // the form is already shown.
    void saveClicked()
    {
        if (juce::ModifierKeys::currentModifiers.isCtrlDown())
        {
            browser->doQuickSave();
            return;
        }
        // The browser is open on the library: only the page changes, so the flag stays true and
        // the handler is replayed.
        if (browser->isVisible() && ! browser->isSaveMenuVisible())
        {
            browser->showSaveMenu();
            replayBrowserVisibility();
            return;
        }
        // Two cases remain: a hidden browser opens with the form ready, and one already showing
        // the form is closed by the toggle.
        browser->showSaveMenu();
        setBrowserVisibleSetting (! browser->isVisible());
    }

    DrawableButton& getSettingsButton() noexcept { return *settingsButton; }
    DrawableButton& getBrowseButton() noexcept { return *browseButton; }
    DrawableButton& getSaveButton() noexcept { return *saveButton; }
    DrawableButton& getFavouriteButton() noexcept { return *favouriteButton; }
    DrawableButton& getPrevButton() noexcept { return *prevButton; }
    DrawableButton& getNextButton() noexcept { return *nextButton; }
    ParameterDisplay& getParameterDisplay() noexcept { return *parameterDisplay; }
    juce::ImageComponent& getLogo() noexcept { return logo; }
    juce::DialogWindow* getSettingsWindow() noexcept { return settingsWindow.get(); }

protected:
    bool isBrowserVisibleSetting() const
    {
        return instanceSettings != nullptr && (bool) (*instanceSettings)[settings::ids::isBrowserVisible];
    }
    // Does nothing without a settings tree. Writing the value already stored triggers no
    // notification; a change does so before this call returns.
    void setBrowserVisibleSetting (bool visible)
    {
        if (instanceSettings != nullptr)
            instanceSettings->setProperty (settings::ids::isBrowserVisible, visible, nullptr);
    }
    void replayBrowserVisibility()
    {
        if (instanceSettings != nullptr)
            valueTreePropertyChanged (*instanceSettings, settings::ids::isBrowserVisible);
    }


    juce::AudioProcessorValueTreeState& parameterTree;
    juce::ValueTree* instanceSettings = nullptr;
    juce::ValueTree* userSettings = nullptr;
    HeaderComponent_LookAndFeel lookAndFeel;
    std::unique_ptr<DrawableButton> settingsButton;
    std::unique_ptr<juce::DialogWindow> settingsWindow;
    // A closed settings window stays (hidden) until the next opening, without its peer.
    tessel::gui::PeerlessWhileHidden settingsWindowPeer;
    juce::ImageComponent logo;
    PatchBrowser* browser = nullptr;
    std::unique_ptr<DrawableButton> browseButton, saveButton, favouriteButton;
    std::unique_ptr<ParameterDisplay> parameterDisplay;
    tessel::upb::PatchManager* patchManager = nullptr;
    std::unique_ptr<DrawableButton> prevButton, nextButton;
    // Working areas that resized refills and then cuts up; afterwards they hold only the unused
    // remainder.
    juce::Rectangle<int> leftArea, rightArea;
    // Scales the fixed widths: the logo gets 1.2 * 150 = 180 pixels and each patch button 0.2 *
    // 150 = 30.
    int baseSize = 150;
    int margin = 12;

    JUCE_DECLARE_NON_COPYABLE (PluginHeaderComponent)
};
}
