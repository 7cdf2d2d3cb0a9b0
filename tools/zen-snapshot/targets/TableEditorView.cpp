// The "table-editor" view: the table editor's window on each of its four pages (the
// oscillators' wavetables, the first in 2D with its key frame, the second in the stack
// view; the LFO tables with the line editor and the position marker), then the table
// browser over a small folder of saved tables, and the save form.
//
// The view runs in a private home (data and settings in a temporary folder), so it never
// writes into the user's settings or wavetables folder; it builds an instrument of its
// own inside that home.

#include "engine/tables/TableSet.h"
#include "gui/product/Zen_Switch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tableeditor/TableEditorWindow.h"
#include "tableeditor/files/TableFiles.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

#include <cstdlib>

namespace tessel::snapshot
{
namespace
{
constexpr int panelWidth = 1000, panelHeight = 570;

// HOME's data and settings folders point into a temporary folder while it lives.
struct PrivateHome
{
    juce::TemporaryFile root { "zen-snapshot-home" };
    juce::String oldData, oldConfig;

    PrivateHome()
    {
        (void) ArchiveImageSource::shared();   // keeps the skin the run chose
        oldData = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        oldConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        root.getFile().createDirectory();
        setenv ("XDG_DATA_HOME", root.getFile().getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", root.getFile().getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome()
    {
        const auto restore = [] (const char* name, const juce::String& value)
        {
            if (value.isEmpty())
                unsetenv (name);
            else
                setenv (name, value.toRawUTF8(), 1);
        };
        restore ("XDG_DATA_HOME", oldData);
        restore ("XDG_CONFIG_HOME", oldConfig);
        root.getFile().deleteRecursively();
    }
};

// A few saved tables: factory-like categories and the user's own.
void writeSampleTables()
{
    const auto folder = tessel::tables::userWavetablesFolder();
    struct Entry { const char* file; const char* name; const char* category; const char* notes; int extra; };
    const Entry entries[] = {
        { "Init.tswv", "Init", "", "A sine that turns into a rising ramp.", -1 },
        { "Bright/Glass.tswv", "Glass Harmonics", "Bright", "Thin upper partials that open up over the table.", 64 },
        { "Bright/Saw.tswv", "Saw Stack", "Bright", "Detuned ramps, morphed spectrally.", 128 },
        { "Soft/Pad.tswv", "Hollow Pad", "Soft", "Odd harmonics only; good for slow pads.", 96 },
        { "User/Mine.tswv", "Morning Bell", "User", "Stamped from the palette: sine, square and a flat middle.", 160 },
    };
    for (const auto& e : entries)
    {
        Wavetable table;
        if (e.extra >= 0)
            table.addSource (e.extra);
        auto state = table.getState();
        state.setProperty ("name", e.name, nullptr);
        state.setProperty ("category", e.category, nullptr);
        state.setProperty ("notes", e.notes, nullptr);
        tessel::tables::writeTableFile (state, folder.getChildFile (e.file));
    }
}

// Key frames drawn from the palette's shapes, so the pages show more than the default.
void shapeWavetable (TableEditor& editor)
{
    auto& page = editor.getWavetablePage (0);
    auto* table = page.getTable();
    auto& palette = page.getPalette();
    const std::pair<int, int> keys[] = { { 64, 2 }, { 128, 1 }, { 192, 7 } };
    for (auto [position, shape] : keys)
    {
        auto* key = dynamic_cast<WaveSource*> (table->addSource (position));
        palette.setSelectedShape (shape);
        const float* samples = palette.renderShape (256);
        std::copy (samples, samples + 256, key->getWave());
        key->updateHarmonicsFromWave();
    }
    table->rebuildTable();
    palette.setSelectedShape (2);
    page.updateFrameEditors();
}

juce::Image drawTableEditor (Session& session)
{
    PrivateHome home;
    writeSampleTables();

    // An instrument of its own, gone before the private home is.
    Zentrova3AudioProcessor processor;
    auto context = processor.makeInstrumentContext();
    for (const auto& [id, value] : { std::pair<const char*, float> { "Osc1WavetablePosition", 128.0f },
                                     { "Osc2WavetablePosition", 96.0f }, { "LFO1TablePosition", 0.0f } })
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Component sheet;
    sheet.setSize (3 * panelWidth, 2 * panelHeight);
    std::vector<std::unique_ptr<TableEditorWindow>> windows;
    for (int i = 0; i < 6; ++i)
    {
        auto window = std::make_unique<TableEditorWindow> (context);
        window->setSize (panelWidth, panelHeight);
        window->setTopLeftPosition ((i % 3) * panelWidth, (i / 3) * panelHeight);
        sheet.addAndMakeVisible (*window);
        windows.push_back (std::move (window));
    }

    shapeWavetable (windows[0]->getTableEditor());
    for (auto& w : windows)
        w->getTableEditor().patchChanged (processor.patchManager);

    windows[0]->getTableEditor().getPage (0).setGridColumns (8);
    windows[0]->getTableEditor().getPage (0).setGridRows (4);
    windows[0]->getTableEditor().getPage (0).updateGrid();
    windows[1]->selectPage (1);
    windows[1]->getTableEditor().getPage (1).getViewSwitch().setValue (1.0, juce::sendNotificationSync);   // 3D
    windows[2]->selectPage (2);
    windows[2]->getTableEditor().getLfoPage (0).setPositionSource ([] { return 96; });
    windows[2]->getTableEditor().getLfoPage (0).timerCallback();
    windows[3]->selectPage (3);
    windows[4]->getTableEditor().nameArea.triggerClick();             // the browser
    windows[5]->getTableEditor().saveButton.triggerClick();           // the save form
    windows[5]->getTableEditor().saveMenu.nameBar.setText ("Morning Bell", true);
    windows[5]->getTableEditor().saveMenu.notesBar.setText ("Stamped from the palette.", true);
    Session::pump (150);
    windows[4]->getTableEditor().browser.selectByName ("Glass Harmonics");
    Session::pump (50);
    return drawComponent (sheet, session.getRequest(), juce::Colour (0xff1a1919));
}

const SnapshotTarget::Registration tableEditor ({ "table-editor",
                                                  "table editor: the four pages, the table browser and the save form",
                                                  drawTableEditor });
}
}
