/*
 * Runs one named scenario and prints its figures, or the reason it failed, on standard output. The
 * dispatcher at the end chooses the function; the scenarios measured here start JUCE, do their
 * setting up, make a Span just before the work and report from it afterwards. Export and save
 * share OpenBrowser, and their work can go on after the starting call returns, so they run the
 * message loop until a condition shows the end or patience runs out. The plug-in scan leaves a
 * description file that the instance scenario reads in a later process.
 */
#include "bench/measure/InProcess.h"

#include "bench/measure/ArdourHost.h"
#include "bench/measure/MeasureHome.h"
#include "browser/Zen_PatchBrowser.h"
#include "editor/container/Zen_PluginGUIContainer.h"
#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "gui/alerts/AlertManager.h"
#include "model/settings/SettingsIds.h"
#include "platform/Folders.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "testkit/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace tessel::measure
{
namespace
{
// Adds up all threads of the process, so it can outrun the wall clock: four threads busy for one
// second count as about 4 s.
double processCpu()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

double residentMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    // The kernel gives this value in kB, and the number is read up to the unit: "204800 kB"
    // becomes 200. Without such a line the result is 0.
    const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return line.trim().getDoubleValue() / 1024.0;
}

// Wall and CPU time from its making until `report`.
class Span
{
public:
    void report (const char* what, const juce::String& note = {}) const
    {
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        std::printf ("measure: %s %.3f %.3f%s%s\n", what, wall, processCpu() - cpuStart, note.isEmpty() ? "" : " ",
                     note.toRawUTF8());
        std::fflush (stdout);
    }

    double elapsed() const { return std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count(); }

private:
    // Both starting points are taken as the object is made, so where a Span is declared decides
    // what its figure includes. They do not change afterwards, which lets another thread call
    // elapsed().
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double cpuStart = processCpu();
};

int fail (const juce::String& why)
{
    std::printf ("measure-failed: %s\n", why.toRawUTF8());
    std::fflush (stdout);
    return 1;
}

// Runs the message loop until the condition holds; false when the patience ran out.
bool runLoopUntil (const std::function<bool()>& condition, int patienceMs = 600000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (patienceMs);
    // The condition is tested first, so one that already holds returns without running a message.
    // Patience is looked at only between the short slices: a callback that blocks the message
    // thread is not cut off.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        testkit::runMessagesFor (1);
    }
    return true;
}

//==============================================================================
int scanPlugin (const juce::StringArray& arguments)
{
    if (arguments.size() != 2)
        return fail ("plugin-scan needs the bundle and the description file");
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const Span span;
    format.findAllTypesForFile (found, arguments[0]);
    span.report ("plug-in-scan", juce::String (juce::roundToInt (residentMegabytes())) + "MB");
    // Checked after the report, so a scan that found nothing still gives its time. Exactly one is
    // required because the first is the one written out.
    if (found.size() != 1)
        return fail ("the scan of " + arguments[0] + " found " + juce::String (found.size()) + " plug-ins");
    return found[0]->createXml()->writeTo (juce::File (arguments[1])) ? 0 : fail ("the description was not written");
}

int createInstances (const juce::StringArray& arguments)
{
    if (arguments.size() != 1)
        return fail ("plugin needs the description file");
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::PluginDescription description;
    const auto xml = juce::parseXML (juce::File (arguments[0]));
    if (xml == nullptr || ! description.loadFromXml (*xml))
        return fail ("no plug-in description in " + arguments[0]);

    juce::VST3PluginFormat format;
    juce::String error;
    auto before = residentMegabytes();
    const Span firstSpan;
    auto first = format.createInstanceFromDescription (description, 48000.0, 256, error);
    if (first == nullptr)
        return fail ("the first instance was not created: " + error);
    firstSpan.report ("first-instance", "+" + juce::String (juce::roundToInt (residentMegabytes() - before)) + "MB");

    // The first instance is still alive here, so its module stays loaded and this figure leaves
    // the loading out. Growth is noted in whole megabytes: from 180.2 to 231.9 gives "+52MB".
    before = residentMegabytes();
    const Span secondSpan;
    auto second = format.createInstanceFromDescription (description, 48000.0, 256, error);
    if (second == nullptr)
        return fail ("the second instance was not created: " + error);
    secondSpan.report ("second-instance", "+" + juce::String (juce::roundToInt (residentMegabytes() - before)) + "MB");
    return 0;
}

//==============================================================================
// An instance and its editor with the browser open, as a musician has it when they
// export or save: the start's background work on the library (the check of its entries'
// files, or the scan of a library made anew) has ended.
struct OpenBrowser
{
    OpenBrowser()
    {
        // The editor stays null when none was made or it has another type; a scenario has to test
        // for that before calling browser(), which dereferences it.
        editor.reset (dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
        if (editor == nullptr)
            return;
        const auto& library = *processor.patchManager.library;
        runLoopUntil ([&library] { return ! library.isCheckingFiles() && ! library.isRebuildingInBackground(); });
        processor.perInstanceSettings.setProperty (tessel::settings::ids::isBrowserVisible, true, nullptr);
        testkit::runMessagesFor (200);
    }

    ~OpenBrowser()
    {
        // The processor has to forget its active editor while that object still exists; JUCE's
        // editor destructor asserts that this was done.
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    Zen_PatchBrowser& browser() { return editor->getContainer().getBrowser(); }

    // The alerts showing, by title ("WARNING", "EXPORTING...").
    juce::StringArray alertTitles()
    {
        juce::StringArray titles;
        for (auto* alert : browser().getAlertManager().getAlerts())
            titles.add (alert->title);
        return titles;
    }

    juce::String firstAlertLine()
    {
        for (auto* alert : browser().getAlertManager().getAlerts())
            return alert->title + ": " + alert->message.upToFirstOccurrenceOf ("\n", false, false);
        return {};
    }

    // Declared before the editor, which refers to it, so that it is destroyed last.
    Zentrova3AudioProcessor processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};

bool isProgress (const juce::String& title) { return title.endsWith ("..."); }

int exportCollection()
{
    const juce::ScopedJuceInitialiser_GUI framework;
    OpenBrowser open;
    if (open.editor == nullptr)
        return fail ("no editor");

    auto& menu = open.browser().getCollectionMenu();
    menu.refreshList();
    if (! menu.selectCollection (exportedCollection))
        return fail (juce::String ("the collection \"") + exportedCollection + "\" is not listed");

    // A name not yet in use, so that the file's existence later proves this export wrote it.
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zen-measure-export", ".zen3Col", false);
    const Span span;
    menu.exportTo (target);
    // Both tests are needed: the file may exist while the export is still going on, and no
    // progress alert may show before it has begun.
    const bool ended = runLoopUntil ([&]
    {
        const auto titles = open.alertTitles();
        return target.existsAsFile() && std::none_of (titles.begin(), titles.end(), isProgress);
    });
    const auto size = target.getSize();
    if (! ended)
        return fail ("the export did not end: " + open.firstAlertLine());
    // Bytes are divided by 1 << 20, so 5,242,880 becomes "5.0MB". An alert still showing, such as
    // a warning, is added to the note in quotes.
    span.report ("export-2500", juce::String (static_cast<double> (size) / (1 << 20), 1) + "MB"
                               + (open.alertTitles().isEmpty() ? juce::String() : " alert " + open.firstAlertLine().quoted()));
    target.deleteFile();
    return 0;
}

int saveNewPatch()
{
    const juce::ScopedJuceInitialiser_GUI framework;
    OpenBrowser open;
    if (open.editor == nullptr)
        return fail ("no editor");

    const auto folder = platform::productDocumentsFolder().getChildFile ("User Patches");
    // The time in milliseconds makes the name differ from earlier runs in the same home, so that
    // each save is of a new patch.
    const auto name = "Measured Save " + juce::String (juce::Time::currentTimeMillis());
    const auto file = folder.getChildFile (name + ".xml");
    auto& library = *open.processor.patchManager.library;
    const auto isListed = [&] { return library.findEntryByPath (file.getFullPathName()).isValid(); };

    // When the file reaches the disk, seen from a thread of its own (the save holds the
    // message thread until it has written the file, and after).
    std::atomic<double> fileOnDisk { -1.0 };
    std::atomic<bool> watching { true };
    const Span span;
    std::thread watcher ([&]
    {
        // A negative time means not seen yet. The first sighting ends the loop; with a look about
        // every millisecond, the figure can be late by roughly that much.
        while (watching && fileOnDisk < 0)
        {
            if (file.existsAsFile())
                fileOnDisk = span.elapsed();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    open.browser().saveAsChosenFile (file);
    const bool ended = runLoopUntil ([&] { return ! open.alertTitles().isEmpty() || isListed(); });
    const auto alert = open.firstAlertLine();
    span.report ("save-until-listed-or-alert", alert.isNotEmpty() ? "alert " + alert.quoted() : juce::String ("listed"));
    // The thread uses the span, the file and both atomics by reference, so it has to be joined
    // before they go out of scope. Clearing the flag ends it even when no file ever appeared.
    watching = false;
    watcher.join();
    // The -1 stands where the CPU time would be: none is measured for this figure.
    if (fileOnDisk >= 0)
        std::printf ("measure: save-file-on-disk %.3f -1\n", fileOnDisk.load());
    file.deleteFile();
    if (! ended)
        return fail ("the save neither listed the patch nor said why");
    return fileOnDisk >= 0 ? 0 : fail ("the save wrote no file");
}
}

int runInProcessScenario (const juce::String& scenario, const juce::StringArray& arguments)
{
    if (scenario == "plugin-scan")
        return scanPlugin (arguments);
    if (scenario == "plugin")
        return createInstances (arguments);
    if (scenario == "export")
        return exportCollection();
    if (scenario == "save")
        return saveNewPatch();
    if (scenario == "host")
        return timeHostCalls (arguments);
    return fail ("no in-process scenario named " + scenario);
}
}
