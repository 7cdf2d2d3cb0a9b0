// zen-measure: what the musician meets, timed on the program itself from outside, in a
// fresh home of its own with the factory bank alone and with a library at its file's cap
// (see MeasureHome.h):
//   start    the standalone program from launch until its window is mapped (wall and the
//            process's CPU seconds at that moment), then its close button until the window
//            left the screen and until the process ended
//   plugin   a host's scan of the VST3 bundle, and in a fresh host process the first
//            instance (module loading included) and a second one beside it
//   export   the browser exporting a collection of 2,500 patches (full library only)
//   save     the browser saving a new patch, until the library lists it or an alert says
//            why it cannot (the full library's alert)
//   host     a real DAW's (Ardour 7's) saves and activations of 1 and of 4 instances, each
//            20 ms after a MIDI program change, every run in a fresh home and a fresh Ardour
//            (factory bank only; see ArdourHost.h)
// Every run is a fresh process; the start has one run first that is not counted (a first
// start in a new home makes its folders). The figures are printed as a table of min /
// median / max. The exit status is 1 when the program, the plug-in or a scenario did not
// come up or did not end, 2 for a bad command line.
//
//   xvfb is started by the tool itself: no display is needed.
//   build/release/bench/zen-measure [--scenario start|plugin|export|save|host|all]...
//        [--library factory|full|both] [--runs N] [--program FILE] [--bundle DIR] [--keep-homes]

#include "bench/measure/InProcess.h"
#include "bench/measure/MeasureHome.h"
#include "bench/measure/ProgramStart.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace
{
using namespace tessel::measure;

const char* const usage =
    "usage: zen-measure [--scenario NAME]... [--library factory|full|both] [--runs N]\n"
    "                   [--program FILE] [--bundle DIR] [--keep-homes]\n"
    "Times the program as a musician meets it, from outside, in fresh homes of its own:\n"
    "  --scenario start    the standalone from launch until its window is mapped (wall s and\n"
    "                      the process's CPU s then); its close button until the window left\n"
    "                      the screen and until the process ended\n"
    "  --scenario plugin   a host's scan of the VST3 bundle; in a fresh host process the first\n"
    "                      instance (module loading included) and a second one beside it\n"
    "  --scenario export   the browser exporting a collection of 2,500 patches (full library)\n"
    "  --scenario save     the browser saving a new patch until it is listed or an alert shows\n"
    "  --scenario host     Ardour 7 (headless, dummy backend) with 1 and with 4 instances: its\n"
    "                      first save of a new session, then saves and new buffer sizes (every\n"
    "                      instance deactivated and activated) in rounds, each 20 ms after a\n"
    "                      MIDI program change (a figure per call; factory bank only); a call\n"
    "                      that does not return within a minute is a hang, and Ardour is ended\n"
    "  --scenario all      all of them (the default); --scenario may be given several times\n"
    "  --library factory   the factory bank alone; full: a library at its file's cap (about\n"
    "                      120,000 patches, every file present, some 400 MB); both (default)\n"
    "  --runs N            runs of each figure (default 5), each in a fresh process\n"
    "  --program FILE      the standalone program (default: this build's)\n"
    "  --bundle DIR        the VST3 bundle (default: this build's)\n"
    "  --keep-homes        keep the homes made in the temporary folder, and say where\n"
    "It starts an X server of its own (Xvfb). The table gives min / median / max of the runs;\n"
    "the exit status is 1 when something did not come up or did not end, 2 for a bad command line.\n";

struct Options
{
    std::vector<juce::String> scenarios;
    std::vector<juce::String> libraries { "factory", "full" };
    int runs = 5;
    juce::File program { ZEN_STANDALONE_PROGRAM };
    juce::File bundle { ZEN_VST3_BUNDLE };
    bool keepHomes = false;
};

int refuse (const juce::String& why)
{
    std::fprintf (stderr, "zen-measure: %s\n%s", why.toRawUTF8(), usage);
    return 2;
}

std::optional<int> parse (const juce::StringArray& args, Options& options)
{
    const juce::StringArray known { "start", "plugin", "export", "save", "host" };
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&]() -> std::optional<juce::String>
        {
            if (i + 1 >= args.size() || args[i + 1].startsWith ("--"))
                return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            return 0;
        }
        if (arg == "--keep-homes")
            options.keepHomes = true;
        else if (arg == "--scenario")
        {
            const auto name = value();
            if (! name || (! known.contains (*name) && *name != "all"))
                return refuse ("--scenario is one of start, plugin, export, save, host, all");
            if (*name == "all")
                for (const auto& k : known)
                    options.scenarios.push_back (k);
            else
                options.scenarios.push_back (*name);
        }
        else if (arg == "--library")
        {
            const auto name = value();
            if (! name || (*name != "factory" && *name != "full" && *name != "both"))
                return refuse ("--library is factory, full or both");
            options.libraries = *name == "both" ? std::vector<juce::String> { "factory", "full" }
                                                : std::vector<juce::String> { *name };
        }
        else if (arg == "--runs")
        {
            const auto number = value();
            if (! number || ! number->containsOnly ("0123456789") || number->getIntValue() < 1)
                return refuse ("--runs needs a number of runs of at least 1");
            options.runs = number->getIntValue();
        }
        else if (arg == "--program" || arg == "--bundle")
        {
            const auto path = value();
            if (! path)
                return refuse (arg + " needs a path");
            (arg == "--program" ? options.program : options.bundle) = juce::File::getCurrentWorkingDirectory().getChildFile (*path);
        }
        else
            return refuse ("unknown option " + arg + " (zen-measure --help lists the options)");
    }
    if (options.scenarios.empty())
        options.scenarios = { known.begin(), known.end() };
    // The host's runs make homes of their own; a full library would be written for nothing.
    if (std::all_of (options.scenarios.begin(), options.scenarios.end(), [] (const auto& s) { return s == "host"; }))
        options.libraries = { "factory" };
    return std::nullopt;
}

// The figures of one row: one value per run (CPU -1 where none is measured).
struct Row
{
    std::vector<double> wall, cpu;
    juce::String note;
};

// Rows by what was measured, each library's beside the other.
struct Table
{
    std::vector<juce::String> order;
    std::map<std::pair<juce::String, juce::String>, Row> rows;   // (what, library)

    Row& row (const juce::String& what, const juce::String& library)
    {
        if (std::find (order.begin(), order.end(), what) == order.end())
            order.push_back (what);
        return rows[{ what, library }];
    }

    static juce::String spread (std::vector<double> values)
    {
        values.erase (std::remove_if (values.begin(), values.end(), [] (double v) { return v < 0; }), values.end());
        if (values.empty())
            return "-";
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        const auto median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
        return juce::String (values.front(), 3) + " / " + juce::String (median, 3) + " / " + juce::String (values.back(), 3);
    }

    void print (const std::vector<juce::String>& libraries) const
    {
        std::printf ("\n%-28s %-8s %4s  %-22s  %-22s  %s\n", "what", "library", "runs", "wall s min/median/max",
                     "CPU s min/median/max", "note (last run)");
        for (const auto& what : order)
            for (const auto& library : libraries)
                if (const auto found = rows.find ({ what, library }); found != rows.end())
                    std::printf ("%-28s %-8s %4d  %-22s  %-22s  %s\n", what.toRawUTF8(), library.toRawUTF8(),
                                 (int) found->second.wall.size(), spread (found->second.wall).toRawUTF8(),
                                 spread (found->second.cpu).toRawUTF8(), found->second.note.toRawUTF8());
        std::fflush (stdout);
    }
};

// Runs this program in a child mode once; its figures go into the table under the library.
bool runChild (const juce::String& library, const juce::StringArray& mode, Table& table, juce::StringArray& failures)
{
    auto command = mode;
    command.insert (0, "--child");
    command.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    juce::ChildProcess child;
    if (! child.start (command))
    {
        failures.add (mode[0] + " (" + library + "): could not start the measuring process");
        return false;
    }
    const auto output = child.readAllProcessOutput();
    const auto status = child.getExitCode();
    bool failed = status != 0;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("measure: "))
        {
            auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("measure: ", false, false), " ", "\"");
            if (fields.size() < 3)
                continue;
            auto& row = table.row (fields[0], library);
            row.wall.push_back (fields[1].getDoubleValue());
            row.cpu.push_back (fields[2].getDoubleValue());
            fields.removeRange (0, 3);
            row.note = fields.joinIntoString (" ");
        }
        else if (line.startsWith ("measure-failed: "))
        {
            failures.add (mode[0] + " (" + library + "): " + line.fromFirstOccurrenceOf (": ", false, false));
            failed = true;
        }
    }
    if (failed && status != 0 && ! output.contains ("measure-failed: "))
        failures.add (mode[0] + " (" + library + "): the measuring process ended with status " + juce::String (status)
                      + "\n" + output.trimEnd());
    return ! failed;
}

int measure (const Options& options)
{
    const bool wantsStart = std::count (options.scenarios.begin(), options.scenarios.end(), "start") > 0;
    const bool wantsPlugin = std::count (options.scenarios.begin(), options.scenarios.end(), "plugin") > 0
                             || std::count (options.scenarios.begin(), options.scenarios.end(), "host") > 0;
    if (wantsStart && ! options.program.existsAsFile())
    {
        std::fprintf (stderr, "zen-measure: no program %s (build the Zentrova3_Standalone target)\n",
                      options.program.getFullPathName().toRawUTF8());
        return 1;
    }
    if (wantsPlugin && ! options.bundle.isDirectory())
    {
        std::fprintf (stderr, "zen-measure: no plug-in %s (build the Zentrova3_VST3 target)\n",
                      options.bundle.getFullPathName().toRawUTF8());
        return 1;
    }

    OwnDisplay display;
    if (display.name().empty())
    {
        std::fprintf (stderr, "zen-measure: no X server could be started (Xvfb is in the xvfb package)\n");
        return 1;
    }
    ::setenv ("DISPLAY", display.name().c_str(), 1);
    std::printf ("zen-measure on %d cores, load average %s", juce::SystemStats::getNumCpus(),
                 juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
                     .toRawUTF8());
    std::printf ("\n");

    Table table;
    juce::StringArray failures;
    for (const auto& library : options.libraries)
    {
        Home home (library);
        home.keep = options.keepHomes;
        home.enter();
        juce::String failure;
        if (! installFactoryBank (juce::File (ZEN_SOURCE_DIR), juce::File (ZEN_BINARY_DIR), failure))
        {
            std::fprintf (stderr, "zen-measure: %s\n", failure.toRawUTF8());
            return 1;
        }
        if (library == "full")
        {
            std::printf ("writing a full library into %s ...\n", home.root.getFullPathName().toRawUTF8());
            std::fflush (stdout);
            const auto started = juce::Time::getMillisecondCounterHiRes();
            const auto entries = fillLibraryToItsCap();
            std::printf ("the library holds %d entries (written in %.0f s)\n", entries,
                         (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
            if (entries == 0)
                return 1;
        }
        if (options.keepHomes)
            std::printf ("home (%s): %s (the host's runs: zen-measure-host* beside it)\n", library.toRawUTF8(),
                         home.root.getFullPathName().toRawUTF8());

        for (const auto& scenario : options.scenarios)
        {
            std::printf ("measuring %s with the %s library ...\n", scenario.toRawUTF8(), library.toRawUTF8());
            std::fflush (stdout);
            if (scenario == "start")
            {
                for (int run = 0; run <= options.runs; ++run)
                {
                    const auto log = home.root.getChildFile ("program-" + juce::String (run) + ".log");
                    const auto figures = timeProgramStart (options.program, display.name(), log, 600000);
                    if (figures.failure.isNotEmpty())
                    {
                        failures.add ("start (" + library + "): " + figures.failure
                                      + (display.isRunning() ? "" : " (the X server started for the measurement has ended)"));
                        break;
                    }
                    if (run == 0)
                        continue;   // the first start in a new home
                    auto& shown = table.row ("window-shown", library);
                    shown.wall.push_back (figures.windowWall);
                    shown.cpu.push_back (figures.windowCpu);
                    auto& gone = table.row ("close-button-to-unmapped", library);
                    gone.wall.push_back (figures.windowGone.value_or (-1.0));
                    gone.cpu.push_back (-1);
                    auto& closed = table.row ("close-button-to-end", library);
                    closed.wall.push_back (*figures.closeWall);
                    closed.cpu.push_back (-1);
                }
            }
            else if (scenario == "plugin")
            {
                const auto description = home.root.getChildFile ("plugin-description.xml");
                for (int run = 0; run < options.runs; ++run)
                    if (! runChild (library, { "plugin-scan", options.bundle.getFullPathName(), description.getFullPathName() },
                                    table, failures))
                        break;
                if (description.existsAsFile())
                    for (int run = 0; run < options.runs; ++run)
                        if (! runChild (library, { "plugin", description.getFullPathName() }, table, failures))
                            break;
            }
            else if (scenario == "export" && library == "factory")
            {
                std::printf ("  (the factory bank holds no collection of 2,500 patches: measured with the full library)\n");
            }
            else if (scenario == "host" && library == "full")
            {
                std::printf ("  (the host's runs each make a fresh home: measured with the factory bank)\n");
            }
            else if (scenario == "host")
            {
                // Every run has a home and an Ardour of its own: one that failed ends no other.
                for (const auto* instances : { "1", "4" })
                    for (int run = 0; run < options.runs; ++run)
                        runChild (library, { scenario, instances, options.bundle.getFullPathName(), options.keepHomes ? "keep" : "" },
                                  table, failures);
            }
            else
            {
                for (int run = 0; run < options.runs; ++run)
                    if (! runChild (library, { scenario }, table, failures))
                        break;
            }
        }
    }

    table.print (options.libraries);
    std::printf ("load average at the end %s\n",
                 juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).toRawUTF8());
    for (const auto& failure : failures)
        std::fprintf (stderr, "zen-measure: %s\n", failure.toRawUTF8());
    return failures.isEmpty() ? 0 : 1;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args[0] == "--child")
        return runInProcessScenario (args[1], juce::StringArray (args.strings.data() + 2, args.size() - 2));

    Options options;
    if (const auto status = parse (args, options))
        return *status;
    return measure (options);
}
