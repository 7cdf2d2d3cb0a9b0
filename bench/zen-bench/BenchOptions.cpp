/*
 * Turns the command line into an Options value and builds the help text, both from the scenario
 * list the caller passes in, so a scenario added to that list is accepted by --scenario and
 * described in the help with no change here. Parsing goes once from left to right and stops at the
 * first bad argument, with one line in error. A repeated option overwrites its earlier value.
 * Nothing is printed here: the caller shows the error or the help and picks the exit code.
 */
#include "bench/zen-bench/BenchOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tessel::bench
{
namespace
{
    // Matches whole words, so "-5" after --seconds counts as a value and is turned down by the
    // range check, which quotes it. An option added to parseOptions belongs here too, or a value
    // option before it would swallow it.
    bool isOption (const std::string& a)
    {
        return a == "--seconds" || a == "--scenario" || a == "--rate" || a == "--instructions" || a == "--help" || a == "-h";
    }

    std::string scenarioNames (const std::vector<Scenario>& scenarios)
    {
        std::string names;
        for (const auto& s : scenarios)
            names += (names.empty() ? "" : ", ") + s.name;
        return names;
    }
}

std::optional<Options> parseOptions (const std::vector<std::string>& args, const std::vector<Scenario>& scenarios,
                                     std::string& error)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool takesValue = a == "--seconds" || a == "--scenario" || a == "--rate";
        // An option where the value should be means the value was left out.
        if (takesValue && (i + 1 >= args.size() || isOption (args[i + 1])))
        {
            error = a + " needs a value"
                  + (a == "--seconds" ? std::string (": seconds of audio per scenario, such as 10")
                     : a == "--rate"  ? std::string (": 44100, 48000 or 96000")
                                      : ": one of " + scenarioNames (scenarios));
            return std::nullopt;
        }
        // Stepping i here keeps the loop from reading the value as an option; the check above has
        // made sure that the next argument exists.
        const std::string value = takesValue ? args[++i] : std::string();

        if (a == "--seconds")
        {
            // strtod sets errno on a range error but does not clear it on success, hence the
            // reset. For "10s" end stops at the s, so the text is refused; an empty value leaves
            // end on the terminator and needs its own test. Writing ! (x > 0) refuses NaN as well,
            // which x <= 0 would let through, and "inf" fails the upper limit.
            char* end = nullptr;
            errno = 0;
            o.seconds = std::strtod (value.c_str(), &end);
            if (value.empty() || errno != 0 || *end != '\0' || ! (o.seconds > 0.0) || o.seconds > 3600.0)
            {
                error = "--seconds needs a number of seconds above 0 and at most 3600, not \"" + value + "\"";
                return std::nullopt;
            }
            // Lets the step after the loop tell a typed 10 from the default 10, whichever order
            // --seconds and --instructions come in.
            o.secondsGiven = true;
        }
        else if (a == "--rate")
        {
            // Compared as text, so "48000.0" is refused and atoi sees one of three plain numbers.
            // Each is exact as a float, which the runner relies on when it compares rates with ==.
            if (value != "44100" && value != "48000" && value != "96000")
            {
                error = "--rate is 44100, 48000 or 96000, not \"" + value + "\"";
                return std::nullopt;
            }
            o.onlyRate = static_cast<float> (std::atoi (value.c_str()));
        }
        else if (a == "--scenario")
        {
            // An unknown name has to fail here: the runner skips scenarios whose name differs and
            // would print just the column titles.
            bool known = false;
            for (const auto& s : scenarios)
                known = known || s.name == value;
            if (! known)
            {
                error = "no scenario named \"" + value + "\"; the scenarios are " + scenarioNames (scenarios);
                return std::nullopt;
            }
            o.scenario = value;
        }
        else if (a == "--instructions")
            o.instructions = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
        {
            error = "unknown option " + a + " (zen-bench --help lists the options)";
            return std::nullopt;
        }
    }

    // The instruction figure is read over a fixed short run, the same in every mode.
    if (o.instructions && ! o.secondsGiven)
        o.seconds = 0.5;
    return o;
}

std::string helpText (const std::vector<Scenario>& scenarios)
{
    // The usage line must stay first: after a bad command line main prints this text up to its
    // first newline.
    std::string text =
        "usage: zen-bench [--seconds S] [--scenario NAME] [--rate 44100|48000|96000] [--instructions]\n"
        "\n"
        "Measures the voice engine and the effects chain; run it from a Release build. Each\n"
        "scenario settles for one second, then plays S seconds of audio (--seconds, default 10)\n"
        "at 48000, 44100 and 96000 Hz (--rate picks one), and prints one tab-separated line per\n"
        "scenario and rate:\n"
        "\n"
        "  scenario             the scenario's name (below)\n"
        "  rate                 the host sample rate, Hz\n"
        "  voices               voices sounding (0: none)\n"
        "  ns_per_voice_sample  CPU nanoseconds per voice per host sample (empty without voices)\n"
        "  realtime_factor      seconds of audio rendered per second of CPU\n"
        "  worst_block_pct      the slowest block's CPU time as a share of the block's duration, %\n"
        "  allocations          heap allocations while measuring (0 is right)\n"
        "\n"
        "Times are the rendering thread's CPU time, so other programs count only through the\n"
        "caches they share; longer runs give steadier figures.\n"
        "\n"
        "--instructions renders half a second (or --seconds) and prints instructions instead of\n"
        "times, which do not move with the machine's load:\n"
        "\n"
        "  instructions_per_voice_sample  instructions per voice per host sample\n"
        "  host_samples                   host samples rendered\n"
        "  source                         cpu (the processor's counters) or callgrind (a run of\n"
        "                                 this program under valgrind where the kernel keeps them closed)\n"
        "\n"
        "Scenarios (--scenario NAME runs one):\n";
    for (const auto& s : scenarios)
    {
        std::string name = "  " + s.name;
        // Descriptions start at column 16, or two spaces after a longer name: "  idle" grows from
        // 6 to 16 characters. The new size exceeds the old one, so no name is cut.
        name.resize (std::max<size_t> (name.size() + 2, 16), ' ');
        text += name + s.description + "\n";
    }
    return text;
}
}
