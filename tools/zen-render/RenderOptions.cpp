/*
 * Turns the command line into an Options value, or into nothing plus a one-line error.
 * parseOptions walks the arguments once, lets the small readers below check each number and its
 * range, and stops at the first bad one. Rules that concern several options together are checked
 * only after the walk, when their order no longer matters. The two texts at the top are what the
 * program prints for help and after a bad command line.
 */
#include "tools/zen-render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tessel::render
{
const char* const usageText =
    "usage: zen-render [--midi FILE.mid | --notes 60,64,67] [options] -o OUT.wav\n"
    "       zen-render --help lists the options\n";

const char* const helpText =
    "usage: zen-render [--midi FILE.mid | --notes 60,64,67] [options] -o OUT.wav\n"
    "\n"
    "Plays MIDI through the instrument offline, as a host would, and writes a 32-bit float\n"
    "WAV file. It needs no audio device and no display.\n"
    "\n"
    "  --midi FILE.mid   plays every channel message of a standard MIDI file\n"
    "  --notes K,K,...   plays these keys (0 to 127) together on channel 1 from the start;\n"
    "                    without --midi or --notes it plays 60,64,67\n"
    "  --velocity V      the velocity of --notes, 1 to 127 (default 100)\n"
    "  --hold S          releases --notes after S seconds (default 2)\n"
    "  --patch FILE.xml  plays this patch file (default: the built-in initial patch)\n"
    "  --seconds S       the length of the file in seconds (default 3; with --midi the\n"
    "                    file's length plus 2 s, so the last notes can fade)\n"
    "  --until-silent    renders on after the last note until the sound has died away\n"
    "                    (below -100 dBFS for 0.2 s; at most 60 s more), instead of a\n"
    "                    fixed length\n"
    "  --rate HZ         the sample rate, 8000 to 384000 (default 48000)\n"
    "  --block N         samples per processed block, 1 to 8192 (default 256)\n"
    "  --mono            one channel instead of two\n"
    "  -o OUT.wav        the file to write; an existing file is replaced whole\n"
    "  -h, --help        this text\n"
    "\n"
    "Your settings and MIDI-controller assignments are read, never written.\n";

namespace
{
    // Accepts the text only if strtod consumes all of it, so "48000Hz" fails at the H. value may
    // be overwritten even when the result is false, so callers must not use it then.
    bool readNumber (const std::string& text, double& value)
    {
        if (text.empty())
            return false;
        char* end = nullptr;
        // strtod does not clear errno on success, so an old error would otherwise make a good
        // number look out of range.
        errno = 0;
        value = std::strtod (text.c_str(), &end);
        // errno catches overflow such as "1e999"; isfinite catches "inf" and "nan", which strtod
        // parses without an error.
        return errno == 0 && end != nullptr && *end == '\0' && std::isfinite (value);
    }

    // Goes through double, so "64.0" and "6.4e1" both give 64 while "64.5" is refused. The limit
    // of 1.0e9 keeps the cast within the range of int. value is left alone on failure.
    bool readInteger (const std::string& text, int& value)
    {
        double d = 0.0;
        if (! readNumber (text, d) || d != std::floor (d) || std::abs (d) > 1.0e9)
            return false;
        value = static_cast<int> (d);
        return true;
    }

    // Splits at commas and replaces the previous contents of keys, so the default chord does not
    // mix with the given keys. For "60,64,67" the items start at 0, 3 and 6. After a failure keys
    // holds the items read before the bad one.
    bool readKeys (const std::string& text, std::vector<int>& keys)
    {
        keys.clear();
        size_t start = 0;
        // The equal case matters: "60," moves start to 3, the size of the text, and the empty last
        // item is then read and refused instead of being dropped.
        while (start <= text.size())
        {
            const size_t comma = text.find (',', start);
            const std::string item = text.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
            int key = -1;
            if (! readInteger (item, key) || key < 0 || key > 127)
                return false;
            keys.push_back (key);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return ! keys.empty();
    }

    // Must agree with the chain in parseOptions: an option handled there but absent here would get
    // an empty value, and its argument would be read as the next option.
    bool takesAValue (const std::string& a)
    {
        return a == "--midi" || a == "--notes" || a == "--velocity" || a == "--patch" || a == "--rate" || a == "--block"
            || a == "--seconds" || a == "--hold" || a == "-o";
    }

    // Matches known options only, not everything with a leading dash, so "--velocity -5" reaches
    // the range check and gets its message.
    bool isOption (const std::string& a)
    {
        return takesAValue (a) || a == "--mono" || a == "--until-silent" || a == "--help" || a == "-h";
    }

    std::string valueHint (const std::string& a)
    {
        if (a == "--midi")
            return ": a MIDI file";
        if (a == "--notes")
            return ": keys such as 60,64,67";
        if (a == "--patch")
            return ": a patch file";
        if (a == "-o")
            return ": the WAV file to write";
        if (a == "--rate")
            return ": a sample rate such as 48000";
        if (a == "--block")
            return ": samples per block, such as 256";
        return ": a number";
    }
}

std::optional<Options> parseOptions (const std::vector<std::string>& args, std::string& error)
{
    Options o;
    // Options already starts with a default chord, so the contents of notes cannot tell whether
    // --notes was given.
    bool notesGiven = false;

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool takesValue = takesAValue (a);
        // An option where the value should be means the value was left out.
        if (takesValue && (i + 1 >= args.size() || isOption (args[i + 1])))
        {
            error = a + " needs a value" + valueHint (a);
            return std::nullopt;
        }
        // Steps past the value here, so the loop's own increment lands on the next option.
        const std::string value = takesValue ? args[++i] : std::string();
        double number = 0.0;

        if (a == "--midi")
            o.midiFile = value;
        else if (a == "--notes")
        {
            if (! readKeys (value, o.notes))
            {
                error = "--notes needs keys 0..127 separated by commas, such as 60,64,67";
                return std::nullopt;
            }
            notesGiven = true;
        }
        else if (a == "--velocity")
        {
            if (! readInteger (value, o.velocity) || o.velocity < 1 || o.velocity > 127)
            {
                error = "--velocity needs a whole number from 1 to 127";
                return std::nullopt;
            }
        }
        else if (a == "--patch")
            o.patchFile = value;
        else if (a == "--rate")
        {
            if (! readNumber (value, o.rate) || o.rate < 8000.0 || o.rate > 384000.0)
            {
                error = "--rate needs a sample rate from 8000 to 384000";
                return std::nullopt;
            }
        }
        else if (a == "--block")
        {
            if (! readInteger (value, o.block) || o.block < 1 || o.block > 8192)
            {
                error = "--block needs a whole number of samples from 1 to 8192";
                return std::nullopt;
            }
        }
        else if (a == "--seconds")
        {
            // Read into a local first, so that seconds stays unset unless a valid length was
            // given; being set is what the later check against --until-silent looks at.
            if (! readNumber (value, number) || number <= 0.0 || number > 3600.0)
            {
                error = "--seconds needs a length above 0 and at most 3600";
                return std::nullopt;
            }
            o.seconds = number;
        }
        else if (a == "--hold")
        {
            if (! readNumber (value, o.hold) || o.hold < 0.0 || o.hold > 3600.0)
            {
                error = "--hold needs a time from 0 to 3600 seconds";
                return std::nullopt;
            }
        }
        else if (a == "--mono")
            o.mono = true;
        else if (a == "--until-silent")
            o.untilSilent = true;
        else if (a == "-o")
            o.output = value;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
        {
            error = "unknown option " + a + " (zen-render --help lists the options)";
            return std::nullopt;
        }
    }

    // Help skips the checks below, so it needs no output file. A bad option anywhere on the line
    // still wins, since the walk has already returned its error.
    if (o.help)
        return o;
    if (notesGiven && ! o.midiFile.empty())
    {
        error = "--midi and --notes exclude each other";
        return std::nullopt;
    }
    if (o.untilSilent && o.seconds)
    {
        error = "--seconds and --until-silent exclude each other";
        return std::nullopt;
    }
    if (o.output.empty())
    {
        error = "no output file: give -o OUT.wav";
        return std::nullopt;
    }
    return o;
}
}
