// The "toolkit" view: the toolkit's controls and every alert kind, as the interface draws
// them: buttons in their three states, a combo box, a text field, a progress bar, the
// popup menus of the three look-and-feels, and alerts over a panel.

#include "editor/header/HeaderComponent_LookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "gui/fonts/FontLookup.h"
#include "gui/lookandfeel/GlobalLookAndFeel.h"
#include "gui/lookandfeel/Palette.h"
#include "gui/lookandfeel/Zen_LookAndFeel.h"
#include "tools/zen-snapshot/SheetPieces.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
using namespace tessel::gui;

// A stand-in for the panel an alert covers: a list of patches.
class PatchListPanel : public juce::Component
{
public:
    // In a gallery cell of 840 x 520 the list area is 808 x 488. The header takes 34, which leaves
    // 454 for twelve rows of 30, so the whole list fits.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (palette::background));
        auto area = getLocalBounds().reduced (16);
        g.setColour (juce::Colour (palette::panel));
        g.fillRect (area);

        static const char* const rows[][3] = {
            { "Analog Brass", "Brass", "Factory" },  { "Glass Bells", "Bell", "Factory" },
            { "Night Drive", "Lead", "Factory" },    { "Slow Tide", "Pad", "Factory" },
            { "Rubber Bass", "Bass", "Factory" },    { "Pluck Garden", "Pluck", "Factory" },
            { "Hollow Choir", "Pad", "User" },       { "Grit Sequence", "Sequence", "User" },
            { "Warm Strings", "Strings", "Factory" }, { "Metal Rain", "FX", "Factory" },
            { "Soft Keys", "Keys", "Factory" },      { "Deep Sub", "Bass", "User" },
        };
        // removeFromTop also shrinks the area, so the rows below start right under the header.
        auto header = area.removeFromTop (34);
        g.setColour (juce::Colour (palette::panelBrighter3));
        g.fillRect (header);
        g.setColour (juce::Colour (palette::accent));
        g.setFont (familyFont ("Oswald", 18.0f));
        // Offsets from the left edge of the list, shared by titles and rows so that they line up.
        // For a width of 808 they are 20, 404 and 606.
        const int columns[] = { 20, area.getWidth() / 2, area.getWidth() * 3 / 4 };
        const char* const titles[] = { "NAME", "TYPE", "AUTHOR" };
        for (int c = 0; c < 3; ++c)
            g.drawText (titles[c], header.getX() + columns[c], header.getY(), 200, header.getHeight(),
                        juce::Justification::centredLeft, false);

        g.setFont (familyFont ("Sintony", 15.0f));
        int index = 0;
        for (const auto& row : rows)
        {
            auto line = area.removeFromTop (30);
            // removeFromTop returns a shorter strip when less than 30 is left, so a row that would
            // be cut off ends the list instead.
            if (line.getHeight() < 30)
                break;
            // Row 3, "Slow Tide", is drawn as the selected one. The test comes before the striping
            // because 3 is odd and would otherwise get the stripe colour.
            if (index == 3)
            {
                g.setColour (juce::Colour (palette::panelBrighter30));
                g.fillRect (line);
            }
            else if (index % 2 == 1)
            {
                g.setColour (juce::Colour (palette::panelBrighter3));
                g.fillRect (line);
            }
            g.setColour (juce::Colours::white.withAlpha (index == 3 ? 1.0f : 0.8f));
            for (int c = 0; c < 3; ++c)
                g.drawText (row[c], line.getX() + columns[c], line.getY(), 300, line.getHeight(),
                            juce::Justification::centredLeft, true);
            ++index;
        }
    }
};

// A panel with its own alert manager.
struct AlertStage : juce::Component
{
    AlertStage() { addAndMakeVisible (panel); }
    void resized() override { panel.setBounds (getLocalBounds()); }

    PatchListPanel panel;
    // Stays null until the gallery has given the stage its bounds, and is reset by the gallery
    // while the stage still exists.
    std::unique_ptr<AlertManager> alerts;
};

// The constructor builds and places every control and alert, while paint adds only the titles and
// captions around them. The two share many literal coordinates, so moving a control usually means
// moving its caption in paint as well.
class Gallery : public juce::Component
{
public:
    static constexpr int width = 1800;
    // Two cells of 840 with margins and a gap of 40 fill the width: 40 + 840 + 40 + 840 + 40 =
    // 1800.
    static constexpr int alertCellWidth = 840, alertCellHeight = 520, alertTop = 560;

    Gallery()
    {
        setLookAndFeel (&toolkitLookAndFeel);
        // Three rows of 600, each a cell plus 80 for its caption and spacing, below alertTop: 560
        // + 1800 = 2360.
        setSize (width, alertTop + 3 * (alertCellHeight + 80));

        const char* const states[] = { "Normal", "Mouse over", "Pressed" };
        const juce::Button::ButtonState buttonStates[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                           juce::Button::buttonDown };
        for (int i = 0; i < 3; ++i)
        {
            auto& button = buttons[size_t (i)];
            button.setButtonText ("Save");
            button.setBounds (40 + i * 240, 150, 200, 60);
            addAndMakeVisible (button);
            // The state is forced last, because JUCE works out a button's state afresh when its
            // visibility changes, which would undo an earlier call.
            button.setState (buttonStates[i]);
            buttonCaptions[size_t (i)] = states[i];
        }

        // Item ids count up from 1, as JUCE keeps 0 for no selection. Id 4 is therefore "Poly 16".
        combo.addItemList ({ "Mono", "Poly 4", "Poly 8", "Poly 16", "Poly 32" }, 1);
        combo.setSelectedId (4, juce::dontSendNotification);
        combo.setBounds (40, 300, 300, 36);
        addAndMakeVisible (combo);

        textField.setText ("Ambient Pads");
        textField.setBounds (400, 298, 380, 40);
        textField.setFont (familyFont ("Sintony", 20.0f));
        textField.setJustification (juce::Justification::centredLeft);
        addAndMakeVisible (textField);

        progressBar.setBounds (40, 420, 740, 40);
        addAndMakeVisible (progressBar);

        using Item = MenuPreview::Item;
        // Builds a fresh list for each menu; only the front panel's menu asks for the two extra
        // entries.
        const auto menuItems = [] (bool withHeader) {
            std::vector<Item> items {
                { "Load Patch...", {}, false, true, true },
                { "Save Patch", "Ctrl+S" },
                { "Show Browser", {}, false, true, false, true },
                { {}, {}, true },
                { "Recent Patches", {}, false, true, false, false, true },
                { "Delete Patch", {}, false, false },
            };
            if (withHeader)
            {
                items.push_back ({ "Legacy", {}, false, true, false, false, false, true });
                items.push_back ({ "Filter Envelope", {}, false, true, false, true });
            }
            return items;
        };
        menus[0] = std::make_unique<MenuPreview> (toolkitLookAndFeel, menuItems (false), 250);
        menus[1] = std::make_unique<MenuPreview> (frontPanelLookAndFeel, menuItems (true), 250);
        menus[2] = std::make_unique<MenuPreview> (headerLookAndFeel, menuItems (false), 270);
        // The menus run from left to right, each starting 40 pixels after the actual right edge of
        // the one before.
        int x = 900;
        for (auto& menu : menus)
        {
            menu->setTopLeftPosition (x, 150);
            addAndMakeVisible (*menu);
            x += menu->getWidth() + 40;
        }

        for (int i = 0; i < 6; ++i)
        {
            auto& stage = stages[size_t (i)];
            // The stage gets its size before its alert manager exists, so the alerts are shown
            // over a cell that is already laid out.
            stage.setBounds (cellBounds (i));
            addAndMakeVisible (stage);
            stage.alerts = std::make_unique<AlertManager> (stage);
        }
        stages[0].alerts->showAlert ("Patch saved", "\"Night Drive\" was saved to your user patches.", nullptr, { "OK" });
        stages[1].alerts->showAlert ("Delete patch?", "\"Slow Tide\" goes to the trash. You can restore it from there.",
                                     nullptr, { "Delete", "Cancel" });
        stages[2].alerts->showAlert ("Unsaved changes", "The current patch has changes that are not saved yet.", nullptr,
                                     { "Save", "Discard", "Cancel" });
        auto* rename = stages[3].alerts->showAlertWithTextbox ("Rename collection", "Enter a new name for the collection.",
                                                               nullptr, { "OK", "Cancel" });
        // Fills the box with a sample name in place of a user's typing.
        rename->textEditor.setText ("Ambient Pads");
        // The job reports 62 % and then idles until its thread is told to exit. If it returned at
        // once, the alert would have no running job behind it when the picture is taken. The check
        // every 5 ms keeps the stop quick.
        stages[4].alerts->showAlertWithThread ("Rebuilding library", [] (AlertWithThread* self) {
            self->progress = 0.62;
            while (! self->threadShouldExit())
                juce::Thread::sleep (5);
        }, nullptr);
        stages[5].alerts->showAlert ("Importing collection", "Three patches have names that already exist.", nullptr,
                                     { "Keep both", "Replace" });
        // A second alert on the same manager, raised while the first is still open, to show how
        // they stack.
        stages[5].alerts->showAlert ("Replace?", "Replace \"Glass Bells\" with the imported patch?", nullptr,
                                     { "Yes", "No" });
        auto* newest = stages[5].alerts->getAlerts().getLast();
        // Moves the newest alert right and down so that the one beneath it can be seen.
        newest->setTopLeftPosition (newest->getX() + 90, newest->getY() + 70);
    }

    // The alert managers go first, while the stages they were built on are still whole. The look
    // has to be cleared here as well, because the Component base outlives the member it points to.
    ~Gallery() override
    {
        for (auto& stage : stages)
            stage.alerts.reset();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff242222));
        g.setColour (juce::Colour (palette::white));
        g.setFont (familyFont ("Oswald", 40.0f));
        g.drawText ("ZENTROVA3  INTERFACE TOOLKIT", 40, 24, 1000, 48, juce::Justification::centredLeft, false);
        drawCaption (g, "Controls and alerts as the interface draws them, at their own sizes.", { 40, 70, 1000, 24 });

        drawSectionTitle (g, "Buttons", 40, 104, 740);
        // The buttons end at y 210, so their captions start 6 pixels below, with the same 240 step
        // as in the constructor.
        for (int i = 0; i < 3; ++i)
            drawCaption (g, buttonCaptions[size_t (i)], { 40 + i * 240, 216, 200, 22 });

        drawSectionTitle (g, "Combo box", 40, 254, 300);
        drawSectionTitle (g, "Text field", 400, 254, 380);
        drawSectionTitle (g, "Progress bar", 40, 374, 740);
        drawCaption (g, "A worker's job at 40 %", { 40, 466, 740, 22 });

        drawSectionTitle (g, "Popup menus", 900, 104, width - 940);
        const char* const menuCaptions[] = { "toolkit", "front panel", "editor header" };
        // Taken from the menus' real bounds, so the captions follow if a menu changes its size.
        for (size_t i = 0; i < menus.size(); ++i)
            drawCaption (g, menuCaptions[i], { menus[i]->getX(), menus[i]->getBottom() + 8, menus[i]->getWidth(), 22 });

        drawSectionTitle (g, "Alerts", 40, alertTop - 56, width - 80);
        // In the order of the stages: entry i describes the alerts shown on stage i.
        const char* const alertCaptions[] = { "Message, one button", "Question, two buttons", "Three buttons",
                                              "Text field", "Worker thread with progress", "Two at once, newest on top" };
        for (int i = 0; i < 6; ++i)
        {
            const auto cell = cellBounds (i);
            // Sits in the space above the cell: 22 high, starting 28 above, which leaves 6 pixels
            // before the panel.
            drawCaption (g, alertCaptions[i], { cell.getX(), cell.getY() - 28, cell.getWidth(), 22 });
        }
    }

private:
    // Fills two columns row by row. Index 3 is column 1, row 1, so its cell starts at x 40 + 880 =
    // 920 and y 600 + 600 = 1200. Both the constructor and paint use it, which keeps stages and
    // captions together.
    static juce::Rectangle<int> cellBounds (int index)
    {
        const int column = index % 2, row = index / 2;
        return { 40 + column * (alertCellWidth + 40), alertTop + 40 + row * (alertCellHeight + 80), alertCellWidth,
                 alertCellHeight };
    }

    // The looks are declared before the controls and menus that use them, so they are destroyed
    // after them.
    GlobalLookAndFeel toolkitLookAndFeel;
    Zen_LookAndFeel frontPanelLookAndFeel;
    HeaderComponent_LookAndFeel headerLookAndFeel;

    std::array<juce::TextButton, 3> buttons;
    std::array<juce::String, 3> buttonCaptions;
    juce::ComboBox combo;
    juce::TextEditor textField;
    // The bar keeps a reference to this value, so it must be declared first. 0.4 is the 40 % that
    // the caption names.
    double progress = 0.4;
    juce::ProgressBar progressBar { progress };
    std::array<std::unique_ptr<MenuPreview>, 3> menus;
    std::array<AlertStage, 6> stages;
};

// The gallery must outlive the drawing, since its worker alert runs until the gallery is destroyed
// on return.
juce::Image drawToolkit (Session& session)
{
    Gallery gallery;
    Session::pump (1500);   // the worker's progress reaches its bar, bars settle
    return drawComponent (gallery, session.getRequest(), juce::Colour (0xff242222));
}

// Registers the view by being constructed, like the other targets.
const SnapshotTarget::Registration toolkit ({ "toolkit", "buttons, combo box, text field, progress bar, menus and every alert",
                                              drawToolkit });
}
}
