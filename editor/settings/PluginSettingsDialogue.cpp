/*
 * Builds, paints and lays out the settings dialog and reports when the manual cannot be shown. The
 * constructor picks one of two arrangements from the wrapper type and resized follows the same
 * `standalone` flag: a plug-in holds the settings window as a direct child, the standalone program
 * shows it through a viewport that does not own it. A click on the button runs showManual, which
 * hands the file to openManual; a missing file, a refused start and a late failure all end in
 * showManualProblem. The destructor unties the members from each other before they are destroyed.
 */
#include "editor/settings/PluginSettingsDialogue.h"

#include "gui/fonts/FontLookup.h"
#include "patches/resources/EmbeddedResources.h"
#include "platform/FileOperations.h"
#include "platform/Folders.h"

namespace tessel::gui
{
namespace
{
    const juce::Colour orange (0xfffe5000), dark (0xff1f201f);

    // The dialog is small: its alerts take most of it, so their text stays legible.
    class DialogAlerts : public AlertManager
    {
    public:
        // Keeps a plain reference to the dialog, so this object must not be used after the dialog
        // is gone; the dialog's destructor lets go of it first.
        explicit DialogAlerts (juce::Component& dialogue) : AlertManager (dialogue), owner (dialogue) {}

        juce::Rectangle<int> getAlertBounds() override
        {
            const auto area = owner.getLocalBounds();
            // A dialog of 500 x 400 gives an alert of 400 x 240, centred at (50, 80).
            return area.withSizeKeepingCentre ((int) (area.getWidth() * 0.8), (int) (area.getHeight() * 0.6));
        }

    private:
        juce::Component& owner;
    };
}

juce::Font PluginSettingsDialogue::DialogLF::getTextButtonFont (juce::TextButton&, int) { return familyFont ("Oswald", 24.0f); }
juce::Font PluginSettingsDialogue::DialogLF::getLabelFont (juce::Label&) { return familyFont ("Oswald", 24.0f); }
juce::Font PluginSettingsDialogue::DialogLF::getComboBoxFont (juce::ComboBox& box)
{
    // The text height follows the box height, so a box laid out taller gets larger text without a
    // change here.
    return familyFont ("Oswald", (float) box.getHeight());
}
juce::Font PluginSettingsDialogue::DialogLF::getPopupMenuFont()
{
    // The default font is built only to read its height; the typeface is replaced.
    return familyFont ("Sintony", juce::Font().getHeight());
}

juce::String PluginSettingsDialogue::makeTitle (juce::AudioProcessor::WrapperType type)
{
    // Indexed by the numeric value of JUCE's WrapperType, so the order must match that enum:
    // wrapperType_VST3 is 2 and picks "VST3".
    static const char* const formats[] = { "Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity" };
    const auto index = (int) type;
    // A wrapper type beyond the table gives an empty name, and the title then reads "Zentrova3 ()
    // - v1.0.2".
    const juce::String format = index >= 0 && index < (int) std::size (formats) ? formats[index] : "";
    return juce::String ("Zentrova3") + " (" + format + ") - v" + "1.0.2";
}

juce::File PluginSettingsDialogue::getManualFile()
{
    return platform::productCommonDataFolder().getChildFile ("README.md");
}

void PluginSettingsDialogue::showManual()
{
    const auto manual = getManualFile();
    if (! manual.existsAsFile())
    {
        showManualProblem ("The manual is not installed. It should be at\n" + manual.getFullPathName()
                           + "\nRunning scripts/install from the product's folder puts it there.");
        return;
    }

    // The opener answers after it has ended, perhaps when this dialog is long closed.
    auto whenEnded = [dialogue = juce::Component::SafePointer<PluginSettingsDialogue> (this), manual] (bool opened)
    {
        // The SafePointer turns null when the dialog is deleted, so a late answer never reaches a
        // dead object. The file is captured by value for the same reason: the message needs its
        // path after showManual has returned.
        if (! opened && dialogue != nullptr)
            dialogue->showManualProblem ("No program could show the manual. You can open it yourself:\n"
                                         + manual.getFullPathName());
    };
    // An empty openManual counts as a failed start. This alert covers an opener that never ran;
    // the callback above covers one that ran and failed.
    if (openManual == nullptr || ! openManual (manual, std::move (whenEnded)))
        showManualProblem ("No program could be started to show the manual. You can open it yourself:\n"
                           + manual.getFullPathName());
}

void PluginSettingsDialogue::showManualProblem (const juce::String& problem)
{
    // Created once and then reused for later problems.
    if (alerts == nullptr)
        alerts = std::make_shared<DialogAlerts> (*this);
    alerts->showAlert ("Manual", problem, {}, { "OK" });
}

PluginSettingsDialogue::PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> userSettings,
                                                const std::vector<PluginSettingsComponent::Setting>& rows,
                                                juce::AudioProcessor::WrapperType wrapperType)
    : settingsWindow (std::move (userSettings), rows, wrapperType),
      standalone (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
    // Children without a look and feel of their own inherit this one, which is how the label,
    // button and rows get the dialog's fonts.
    setLookAndFeel (&lookAndFeel);
    logo = juce::Drawable::createFromImageData (resources::TSlogowhiteorangedot_png,
                                                (size_t) resources::TSlogowhiteorangedot_pngSize);
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, orange);

    titleLabel.setJustificationType (juce::Justification::topRight);
    titleLabel.setText (makeTitle (wrapperType), juce::dontSendNotification);
    addAndMakeVisible (titleLabel);

    openManual = [] (const juce::File& manual, std::function<void (bool)> whenEnded)
    {
        return platform::openDocument (manual, "xdg-open", std::move (whenEnded));
    };
    manualButton.onClick = [this] { showManual(); };
    addAndMakeVisible (manualButton);

    if (standalone)
    {
        // Vertical bar only: the content is always set to the width beside the bar.
        viewport.setScrollBarsShown (true, false);
        // False leaves ownership here, since settingsWindow is a member and must not be deleted by
        // the viewport.
        viewport.setViewedComponent (&settingsWindow, false);
        addAndMakeVisible (viewport);
    }
    else
    {
        addAndMakeVisible (settingsWindow);
    }
}

PluginSettingsDialogue::~PluginSettingsDialogue()
{
    // The alerts refer to this dialog, so they are released while it is still whole.
    alerts = nullptr;
    viewport.setViewedComponent (nullptr, false);
    // JUCE requires that no component still uses a LookAndFeel when it is destroyed, and the
    // member dies before the Component base does.
    setLookAndFeel (nullptr);
}

void PluginSettingsDialogue::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (orange);
    // The orange shape fills everything and the dark one covers all but a rim of 0.5 % of the
    // width: 4 pixels at a width of 800.
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.005f * w);
    g.setColour (dark);
    g.fillRoundedRectangle (0.005f * w, 0.005f * w, w - 0.01f * w, h - 0.01f * w, 0.01f * w);

    if (logo != nullptr)
        logo->drawWithin (g,
                          { 24.0f, 24.0f, 0.2f * juce::jmax (w - 48.0f, 0.0f),
                            juce::jmin (juce::jmax (h - 48.0f, 0.0f), 100.0f) },
                          juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
}

void PluginSettingsDialogue::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto cw = juce::jmax (w - 48, 0);
    // For a dialog of 648 x 448, cw is 600, lw 390 and lh 30: the title starts at x = 234 and ends
    // at 624, 24 pixels from the right edge.
    const auto lw = (int) (0.65 * cw);
    const auto band = juce::jmin (juce::jmax (h - 48, 0), 100);
    const auto lh = (int) (0.3 * band);
    titleLabel.setBounds (cw - lw + 24, 24, lw, lh);

    const auto bw = juce::jmin (lw, (int) (0.25 * lw));
    // In the same example the button is 97 wide and 28 high, directly below the title and flush
    // with its right edge.
    manualButton.setBounds (cw - bw + 24, lh + 24, bw, juce::jmin (band - lh, (int) (0.4 * (band - lh))));

    const auto top = juce::jmin (h, 110) + 24;
    // The header takes at most 110 pixels, and 24 stay free above and below the content: 448 high
    // gives a content from y = 134 to 424. The clamp to 0 keeps a tiny dialog from asking for a
    // negative height.
    const juce::Rectangle<int> content (24, top, cw, juce::jmax (h - juce::jmin (h, 110) - 48, 0));
    if (! standalone)
    {
        settingsWindow.setBounds (content);
        return;
    }
    viewport.setBounds (content);
    layOutStandaloneContent();
}

void PluginSettingsDialogue::layOutStandaloneContent()
{
    // The viewed window keeps its scroll position; it is as wide as the view beside the
    // scroll bar and as tall as its page and rows need (it follows the page by itself).
    const auto width = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    // Width first, with the old height: the preferred height is only right once the page has been
    // laid out at this width.
    settingsWindow.setSize (width, settingsWindow.getHeight());
    settingsWindow.setSize (width, settingsWindow.getPreferredHeight());
}
}
