// The table editor on a real instrument: pages and the partner copy, stamping into key
// frames, the WAV import, revert, the save form's file round trip and its failures, files
// that do not fit, the browser and save form sharing the overlay, and the LFO marker.

#include "gui/product/Zen_Switch.h"
#include "tableeditor/files/TableFiles.h"
#include "tests/tableeditor/TableEditorTestSupport.h"
#include "tests/support/SpecialFiles.h"
#include "model/CompressedTreeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <vector>

using namespace tessel::tables;
using tessel::test::TableEditorOnInstrument;

namespace
{
std::vector<float> keyWave (TableBase& table, int index)
{
    // The samples are copied out, so the result is a snapshot that later stamps and loads cannot
    // change and that tests can compare by value.
    const float* w = table.getSource (index)->getData (0);
    return { w, w + 256 };
}

TEST_F (TableEditorOnInstrument, PageButtonsShowOnePageAndCopyTakesThePartnerTable)
{
    EXPECT_EQ (editor().getCurrentPage(), 0);
    window->selectPage (3);
    EXPECT_EQ (editor().getCurrentPage(), 3);
    EXPECT_EQ (editor().getCurrentTable(), tables().getTable (3));
    for (int i = 0; i < TableEditor::pageCount; ++i)
    {
        EXPECT_EQ (editor().getPage (i).isVisible(), i == 3) << i;
        EXPECT_EQ (editor().pageButtons[(size_t) i]->getToggleState(), i == 3) << i;
    }
    // Page 3 is an LFO page, so the shared browser has to switch its list to the other kind of
    // table along with the page.
    EXPECT_EQ (editor().browser.listTitle.title, "LFO Table");

    // Oscillator 2 gets a third key frame; oscillator 1's copy button takes it over.
    tables().getTable (1)->addSource (100);
    window->selectPage (0);
    EXPECT_EQ (editor().browser.listTitle.title, "Wavetable");
    // The handler is called directly, so the copy is finished when the call returns and no message
    // loop is needed. Partners are pages 0 and 1, and pages 2 and 3.
    editor().copyButton.onClick();
    EXPECT_TRUE (tables().getTable (0)->getState().isEquivalentTo (tables().getTable (1)->getState()));
    // The page has to rebuild its frame editors from the copied table; with the two it had before,
    // the third key frame could not be edited.
    EXPECT_EQ (osc1().getNumFrameEditors(), 3);

    window->selectPage (2);
    tables().getTable (3)->addSource (60);
    editor().copyButton.onClick();
    EXPECT_EQ (tables().getTable (2)->getNumSources(), tables().getTable (3)->getNumSources());
    EXPECT_EQ (editor().getLfoPage (0).getNumFrameEditors(), tables().getTable (2)->getNumSources());
}

// Both kinds of page: in 2D only the editor of the key frame at the current position shows,
// with the grid over it; between key frames and in 3D none does. A removed key frame takes
// its editor with it.
TEST_F (TableEditorOnInstrument, OnlyTheKeyFrameAtThePositionShowsItsEditor)
{
    tables().getTable (0)->addSource (100);
    tables().getTable (2)->addSource (60);
    // The key frames above were added to the tables behind the pages' backs, so the pages are told
    // to bring their editors in line. The check relies on one editor per key frame, in the same
    // order.
    osc1().updateFrameEditors();
    editor().getLfoPage (0).updateFrameEditors();

    // The page is a template parameter because oscillator and LFO pages are different types that
    // share these calls. A failed ASSERT inside leaves just the lambda, so the second page is
    // still checked.
    const auto check = [] (auto& page, TableBase& table)
    {
        const auto shown = [&page]
        {
            std::vector<int> indices;
            for (int i = 0; i < page.getNumFrameEditors(); ++i)
                if (page.getFrameEditor (i)->isVisible())
                    indices.push_back (i);
            return indices;
        };
        ASSERT_EQ (page.getNumFrameEditors(), table.getNumSources());
        std::vector<int> keyPositions;
        for (int i = 0; i < table.getNumSources(); ++i)
        {
            keyPositions.push_back (table.getSource (i)->getPosition());
            page.positionChanged ((float) keyPositions.back());
            // Comparing the whole list of visible editors catches both a missing editor and a
            // second one left showing from the previous position.
            EXPECT_EQ (shown(), std::vector<int> { i }) << keyPositions.back();
            EXPECT_TRUE (page.isGridShown());
        }
        int between = 1;
        // Finds the lowest position from 1 up that holds no key frame. With key frames at 0, 100
        // and 255 that is 1 at once; a key frame at 1 would move it to 2.
        while (std::find (keyPositions.begin(), keyPositions.end(), between) != keyPositions.end())
            ++between;
        page.positionChanged ((float) between);
        EXPECT_TRUE (shown().empty());
        EXPECT_FALSE (page.isGridShown());

        // Back on a key frame first, so that an editor is showing and its disappearance below can
        // be put down to the switch to 3D alone.
        page.positionChanged ((float) keyPositions.back());
        page.getViewSwitch().setValue (1.0, juce::sendNotificationSync);
        EXPECT_TRUE (shown().empty());
        EXPECT_FALSE (page.isGridShown());
        page.getViewSwitch().setValue (0.0, juce::sendNotificationSync);
        EXPECT_EQ (shown(), std::vector<int> { table.getNumSources() - 1 });
        EXPECT_TRUE (page.isGridShown());
    };
    check (osc1(), *tables().getTable (0));
    check (editor().getLfoPage (0), *tables().getTable (2));

    const int keyFrames = tables().getTable (0)->getNumSources();
    // The argument is the key frame's position, 100, and not its index in the table. The check
    // left the page on the last key frame, so the one removed here is not the one showing.
    osc1().removeKeyFrame (100);
    EXPECT_EQ (tables().getTable (0)->getNumSources(), keyFrames - 1);
    ASSERT_EQ (osc1().getNumFrameEditors(), keyFrames - 1);
    for (int i = 0; i < osc1().getNumFrameEditors(); ++i)
        EXPECT_NE (osc1().getFrameEditor (i)->getSource()->getPosition(), 100);
}

TEST_F (TableEditorOnInstrument, AStampWritesTheCellAndMarksTheTableForTheEngine)
{
    auto& table = *tables().getTable (0);   // a sine key frame at position 0
    setGrid (osc1(), 8, 2);
    osc1().getPalette().setSelectedShape (1);
    const auto before = keyWave (table, 0);
    // Clears flags that setting up the instrument may have raised, so the flag tested at the end
    // must come from the stamp.
    for (int slot = 0; slot < TableBase::numReaderSlots; ++slot)
        table.takeReaderFlag (slot);

    // The point is the centre of its cell: 2.5 / 8 of the width lies in samples 64 to 95, and a
    // quarter of the way down is the middle of the upper of two rows, where the wave's value is
    // 0.5.
    stampAt (osc1(), 2.5f / 8.0f, 0.25f);   // column 2 of 8, upper row

    // 32 samples from 64: the shape at half height, lifted to the upper row's centre.
    const float* shape = osc1().getPalette().renderShape (32);
    const auto after = keyWave (table, 0);
    for (int i = 0; i < 256; ++i)
    {
        // Two rows halve the shape's height, and the upper row is centred on 0.5. The square's 1
        // and -1 thus become 1 and 0: samples 64 to 79 end at 1 and samples 80 to 95 at 0, while
        // the rest keep the sine.
        const float expected = i >= 64 && i < 96 ? juce::jlimit (-1.0f, 1.0f, 0.5f * shape[i - 64] + 0.5f) : before[(size_t) i];
        EXPECT_NEAR (after[(size_t) i], expected, 1e-6f) << i;
    }
    EXPECT_TRUE (table.isReaderFlagSet (0));
    // Sample 80 is the first of the square's lower half: 0 after the stamp, about 0.92 in the sine
    // before it. A frame or display that was not rebuilt would show the old value.
    EXPECT_NEAR (table.getFrameWave (0)[80], after[80], 1e-4f);
    EXPECT_NEAR (osc1().getDisplayBuffer()[80], after[80], 1e-4f);
}

TEST_F (TableEditorOnInstrument, NoStampBeforeThePointerHasBeenOverAKeyFrame)
{
    auto& table = *tables().getTable (0);
    const auto before = table.getState();
    auto* frameEditor = osc1().getVisibleFrameEditor();
    ASSERT_NE (frameEditor, nullptr);
    // The press goes straight to the page with no pointer movement before it, so the page has not
    // yet learned of a cell to stamp into.
    osc1().mouseDown (tessel::test::mouseAt (*frameEditor, { 3.0f, 3.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (table.getState().isEquivalentTo (before));
}

TEST_F (TableEditorOnInstrument, RevertReturnsToTheLastStoredState)
{
    auto& table = *tables().getTable (0);
    // getStateTree gives the stored state that revert goes back to, while getState follows the
    // edits. A ValueTree is a handle to shared data, so without createCopy this would change along
    // with the table's own tree.
    const auto stored = table.getStateTree().createCopy();
    setGrid (osc1(), 1, 1);
    osc1().getPalette().setSelectedShape (1);
    stampAt (osc1(), 0.5f, 0.1f);
    // Without this check a stamp that did nothing would let the revert pass unnoticed.
    ASSERT_FALSE (table.getState().isEquivalentTo (stored));
    editor().revertButton.onClick();
    EXPECT_TRUE (table.getState().isEquivalentTo (stored));
    EXPECT_EQ (osc1().getNumFrameEditors(), table.getNumSources());
}

// A 16-bit WAV file: channel 0 rises through the file, channel 1 is silent.
juce::File writeWav (const juce::File& file, int samples, int channels)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    // The ramp makes a sample's value tell its place in the file, which the import test uses to
    // find out where each key frame was read from. It runs from -0.9 to just under 0.9, clear of
    // clipping.
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, -0.9f + 1.8f * (float) i / (float) samples);
    juce::WavAudioFormat wav;
    // An output stream on an existing file appends to it, so a second WAV under the same name
    // would end up behind the first.
    file.deleteFile();
    // The writer takes over the released stream and completes the WAV header when it is destroyed,
    // which has happened by the time the caller uses the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 48000.0, (unsigned) channels, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    return file;
}

TEST_F (TableEditorOnInstrument, ADroppedWavFileBecomesNineKeyFrames)
{
    auto& table = *tables().getTable (0);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wav-import");
    folder.createDirectory();
    const auto unchanged = table.getState();

    // Nine cycles of 256 samples need 2304; this file is one sample short and has to be refused as
    // a whole.
    osc1().filesDropped ({ writeWav (folder.getChildFile ("short.wav"), 2303, 1).getFullPathName() }, 0, 0);
    osc1().filesDropped ({ folder.getChildFile ("missing.wav").getFullPathName() }, 0, 0);
    {
        // A FIFO used to block the editor until some program wrote into it.
        const auto fifo = folder.getChildFile ("fifo.wav");
        fifo.deleteFile();
        ASSERT_TRUE (tessel::test::makeFifo (fifo));
        // If a read does block on the FIFO, the watchdog frees it after ten seconds, so the test
        // fails at the check below instead of hanging.
        const tessel::test::FifoWatchdog watchdog ({ fifo }, std::chrono::seconds (10));
        osc1().filesDropped ({ fifo.getFullPathName(), "/dev/zero" }, 0, 0);
        // Dropped alone as well, so the endless device is also the first file of a drop and cannot
        // be passed over because of the FIFO before it.
        osc1().filesDropped ({ "/dev/zero" }, 0, 0);
        EXPECT_FALSE (watchdog.hadToFreeAReader());
    }
    EXPECT_TRUE (table.getState().isEquivalentTo (unchanged));

    // The shortest file that fits, and one far longer, of which the first 2304 samples are used.
    for (int length : { 2304, 200000 })
    {
        osc1().filesDropped ({ writeWav (folder.getChildFile ("cycles.wav"), length, 2).getFullPathName() }, 0, 0);
        ASSERT_EQ (table.getNumSources(), 9);
        for (int k = 0; k < 9; ++k)
        {
            // Key frames sit 32 apart, but the ninth would land on 256, one beyond the last
            // position, and is placed at 255.
            EXPECT_EQ (table.getSource (k)->getPosition(), k == 8 ? 255 : 32 * k);
            // For 2304 samples, key frame 1 begins at file sample 256 with -0.9 + 0.2 = -0.7.
            // Channel 1 is silent, so mixing the channels would give other values. The tolerance
            // is two steps of 16-bit audio.
            const float first = -0.9f + 1.8f * (float) (256 * k) / (float) length;
            EXPECT_NEAR (*table.getSource (k)->getData (0), first, 1.0f / 16384.0f) << length << " " << k;
        }
        EXPECT_EQ (osc1().getNumFrameEditors(), 9);
    }
    folder.deleteRecursively();
}

TEST_F (TableEditorOnInstrument, ASavedTableLoadsBackAndNamesTheTable)
{
    auto& table = *tables().getTable (0);
    setGrid (osc1(), 4, 1);
    osc1().getPalette().setSelectedShape (1);
    stampAt (osc1(), 0.1f, 0.5f);
    const auto saved = keyWave (table, 0);

    // Setting the flag opens the form through the message loop, so the result of this and of the
    // texts is read after settle.
    editor().saveMenuVisible = true;
    editor().saveMenu.nameBar.setText ("Glass/Bell", true);
    editor().saveMenu.notesBar.setText ("struck, bright", true);
    settle();
    // The slash cannot be part of a file name and is dropped, both here and in the name stored
    // inside the file.
    const auto file = proposedTableFile (userTableSaveFolder(), editor().saveMenu.getName(), ".tswv");
    EXPECT_EQ (file.getFileName(), "GlassBell.tswv");
    ASSERT_TRUE (editor().writeTableFile (&table, file, editor().saveMenu.getName(), editor().saveMenu.getNotes()));
    settle();

    const auto tree = tessel::loadGzippedValueTree (file);
    EXPECT_EQ (tree.getType().toString(), "Table");
    EXPECT_EQ (tree["name"].toString(), "GlassBell");
    EXPECT_EQ (tree["category"].toString(), "User");
    EXPECT_EQ (tree["notes"].toString(), "struck, bright");
    EXPECT_EQ (editor().getCurrentName(), "GlassBell");
    EXPECT_FALSE (editor().saveButton.getToggleState());
    EXPECT_FALSE (editor().saveMenu.isVisible());
    ASSERT_NE (editor().browser.getCurrentList().selectByName ("GlassBell"), nullptr);
    EXPECT_EQ (editor().browser.getCurrentList().getSelectedPath(), file.getFullPathName());
    // The first file now exists, so the same name is proposed with a number and the saved table is
    // not overwritten.
    EXPECT_EQ (proposedTableFile (userTableSaveFolder(), "GlassBell", ".tswv").getFileName(), "GlassBell(2).tswv");

    // Revert now returns to what was saved; a load brings the file back over an edit.
    stampAt (osc1(), 0.9f, 0.1f);
    // Saving also made the new wave the stored state. The stamp falls into the last of the four
    // columns, away from the saved one in the first, so going back to the wrong state would show.
    editor().revert();
    EXPECT_EQ (keyWave (table, 0), saved);
    stampAt (osc1(), 0.9f, 0.1f);
    // Makes sure the edit took hold; otherwise the load below would have nothing to undo and would
    // prove little.
    ASSERT_NE (keyWave (table, 0), saved);
    ASSERT_TRUE (editor().loadTableFile (file));
    EXPECT_EQ (keyWave (table, 0), saved);
    EXPECT_EQ (editor().getCurrentName(), "GlassBell");
    EXPECT_EQ (osc1().getNumFrameEditors(), table.getNumSources());
}

TEST_F (TableEditorOnInstrument, AFailedWriteIsReportedAndChangesNothing)
{
    auto& table = *tables().getTable (0);
    editor().saveMenuVisible = true;
    settle();
    const auto nameBefore = editor().getCurrentName();
    const auto storedBefore = table.getStateTree().createCopy();

    auto blocker = userWavetablesFolder().getChildFile ("not a folder");
    blocker.getParentDirectory().createDirectory();
    // A plain file now stands where the target's parent folder would have to be, so the write
    // fails whatever rights the user has.
    blocker.replaceWithText ("x");
    EXPECT_FALSE (editor().writeTableFile (&table, blocker.getChildFile ("x.tswv"), "Lost", "notes"));
    settle();

    EXPECT_EQ (editor().getAlertManager().getAlerts().size(), 1);
    EXPECT_EQ (editor().getCurrentName(), nameBefore);
    // The form stays open with its button lit, so the user's name and notes are still there for
    // another try.
    EXPECT_TRUE (editor().saveButton.getToggleState());
    EXPECT_TRUE (editor().saveMenu.isVisible());
    EXPECT_TRUE (table.getStateTree().isEquivalentTo (storedBefore));
}

TEST_F (TableEditorOnInstrument, AFileThatDoesNotFitChangesNothingAndSaysWhy)
{
    const auto folder = userWavetablesFolder();
    folder.createDirectory();
    const auto lfoFile = folder.getChildFile ("shape.tsln");
    ASSERT_TRUE (writeTableFile (tables().getTable (2)->getState(), lfoFile));
    auto crafted = tables().getTable (0)->getState();
    // Moves the second key frame onto the first one's position, 0. The file itself is readable, so
    // the refusal has to come from checking its contents.
    crafted.getChild (1).setProperty ("position", 0, nullptr);
    const auto craftedFile = folder.getChildFile ("crafted.tswv");
    ASSERT_TRUE (writeTableFile (crafted, craftedFile));

    auto& table = *tables().getTable (0);
    const auto before = table.getState();
    int alerts = 0;
    // Three different reasons for a refusal: a table of the other kind, two key frames at one
    // position, and a file that does not exist.
    for (const auto& file : { lfoFile, craftedFile, folder.getChildFile ("none.tswv") })
    {
        EXPECT_FALSE (editor().loadTableFile (file)) << file.getFileName();
        // The alerts pile up, so the expected count grows by one per file; a silent failure or a
        // double report breaks it.
        EXPECT_EQ (editor().getAlertManager().getAlerts().size(), ++alerts) << file.getFileName();
        EXPECT_TRUE (table.getState().isEquivalentTo (before)) << file.getFileName();
    }
}

TEST_F (TableEditorOnInstrument, BrowserAndSaveFormTakeTurnsUnderOneOverlay)
{
    auto& e = editor();
    e.nameArea.triggerClick();
    // triggerClick posts the click to the message loop, so nothing has opened until the loop has
    // run.
    settle();
    EXPECT_TRUE (e.browser.isVisible());
    EXPECT_TRUE (e.getOverlay().isVisible());
    e.saveButton.triggerClick();
    settle();
    EXPECT_TRUE (e.saveMenu.isVisible());
    // Opening the form closes the browser and also releases its button, while the overlay they
    // share has to stay up through the change.
    EXPECT_FALSE (e.browser.isVisible());
    EXPECT_FALSE (e.nameArea.getToggleState());
    EXPECT_TRUE (e.getOverlay().isVisible());
    e.saveMenu.cancelButton.triggerClick();
    settle();
    EXPECT_FALSE (e.saveMenu.isVisible());
    EXPECT_FALSE (e.getOverlay().isVisible());

    // The overlay covers the pages and revert and copy; the page buttons stay above it.
    const auto z = [&] (const juce::Component& c) { return e.getIndexOfChildComponent (&c); };
    // A higher child index lies further in front. What is behind the overlay cannot be clicked
    // while it shows; what is in front stays usable, so the user can change page or swap the
    // browser for the form.
    EXPECT_LT (z (e.getPage (0)), z (e.getOverlay()));
    EXPECT_LT (z (e.revertButton), z (e.getOverlay()));
    EXPECT_LT (z (e.copyButton), z (e.getOverlay()));
    for (auto& button : e.pageButtons)
        EXPECT_GT (z (*button), z (e.getOverlay()));
    EXPECT_GT (z (e.nameArea), z (e.getOverlay()));
    EXPECT_GT (z (e.saveButton), z (e.getOverlay()));
}

TEST_F (TableEditorOnInstrument, TheLfoMarkerRunsWhileItsPageShows)
{
    auto& lfo = editor().getLfoPage (0);
    EXPECT_FALSE (lfo.isMarkerRunning());
    window->selectPage (2);
    EXPECT_TRUE (lfo.isMarkerRunning());

    lfo.setPositionSource ([] { return 128; });
    // The timer's callback is run by hand, so the test does not depend on when the real timer
    // fires. Position 128 of 256 is shown as 0.5.
    lfo.timerCallback();
    EXPECT_FLOAT_EQ (lfo.getShownPosition(), 0.5f);
    (void) tessel::test::snapshotOf (lfo);   // builds the curve the marker runs along
    const auto area = lfo.getDisplayArea();
    // The marker follows the curve, so its x need only be near the middle: within a tenth of the
    // display's width.
    EXPECT_NEAR (lfo.getMarkerPoint().x, area.getCentreX(), area.getWidth() * 0.1f);

    window->selectPage (0);
    EXPECT_FALSE (lfo.isMarkerRunning());
}

TEST_F (TableEditorOnInstrument, DrawingNeverChangesTheTable)
{
    auto& table = *tables().getTable (0);
    auto* key = dynamic_cast<WaveSource*> (table.getSource (0));
    // Values beyond -1 .. 1 would expose a drawing routine that limits the samples in place
    // instead of in a copy.
    key->getWave()[10] = 3.0f;   // a loud imported cycle, beyond -1..1
    key->getWave()[300] = -2.0f;
    // The samples were written directly into the key frame, so the table's frames and the page's
    // display have to be refreshed by hand. The states to compare are taken after that, which
    // leaves drawing as the one thing between them.
    table.rebuildTable();
    osc1().refreshDisplayedFrame();
    const auto before = table.getState();
    const auto frame = std::vector<float> (table.getFrameWave (0), table.getFrameWave (0) + 256);

    (void) tessel::test::snapshotOf (*window);
    (void) tessel::test::snapshotOf (*osc1().getVisibleFrameEditor());
    EXPECT_TRUE (table.getState().isEquivalentTo (before));
    EXPECT_EQ (std::vector<float> (table.getFrameWave (0), table.getFrameWave (0) + 256), frame);
}
}

namespace
{
TEST_F (TableEditorOnInstrument, InitLoadsTheInstalledInitTableOfTheKind)
{
    const auto shipped = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources/factory/Wavetables");
    const auto folder = userWavetablesFolder();
    folder.createDirectory();
    // Init reads from the user's wavetable folder, so both kinds are installed there first.
    for (const char* name : { "Init.tswv", "Init.tsln" })
        ASSERT_TRUE (shipped.getChildFile (name).copyFileTo (folder.getChildFile (name)));

    setGrid (osc1(), 2, 2);
    osc1().getPalette().setSelectedShape (1);
    // The stamp moves the table away from its starting state, so a button that loads nothing is
    // noticed.
    stampAt (osc1(), 0.1f, 0.1f);
    editor().nameArea.triggerClick();
    settle();
    ASSERT_TRUE (editor().browser.isVisible());
    editor().browser.initButton.triggerClick();
    settle();
    EXPECT_FALSE (editor().browser.isVisible());
    const auto init = readTableFile (folder.getChildFile ("Init.tswv"), 0).tree;
    ASSERT_TRUE (init.isValid());
    EXPECT_EQ (tables().getTable (0)->getNumSources(), init.getNumChildren());
    // The key frame count alone could match by chance; the first key frame's sample data shows
    // that the stamp is gone and the file's wave has come in.
    EXPECT_EQ (tables().getTable (0)->getState().getChild (0)["data"].toString(), init.getChild (0)["data"].toString());
    EXPECT_EQ (editor().getCurrentName(), getTableName (tables().getTable (0)));

    window->selectPage (2);
    editor().nameArea.triggerClick();
    settle();
    // The same button on an LFO page has to pick the other file. The wavetable would be refused
    // there with an alert, so the alert count of 0 covers both loads.
    editor().browser.initButton.triggerClick();
    settle();
    EXPECT_EQ (editor().getAlertManager().getAlerts().size(), 0);
    EXPECT_EQ (tables().getTable (2)->getNumSources(), readTableFile (folder.getChildFile ("Init.tsln"), 1).tree.getNumChildren());
}
}
