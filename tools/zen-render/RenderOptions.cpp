#include "tools/zen-render/RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zen::render
{
const char* const usageText =
    "usage: zen-render [--midi FILE.mid | --notes 60,64,67] [--velocity 100] [--patch FILE.xml] "
    "[--rate 48000] [--block 256] [--seconds 3] [--hold 2] [--mono] -o OUT.wav";

namespace
{
    bool readNumber (const std::string& text, double& value)
    {
        if (text.empty())
            return false;
        char* end = nullptr;
        errno = 0;
        value = std::strtod (text.c_str(), &end);
        return errno == 0 && end != nullptr && *end == '\0' && std::isfinite (value);
    }

    bool readInteger (const std::string& text, int& value)
    {
        double d = 0.0;
        if (! readNumber (text, d) || d != std::floor (d) || std::abs (d) > 1.0e9)
            return false;
        value = static_cast<int> (d);
        return true;
    }

    bool readKeys (const std::string& text, std::vector<int>& keys)
    {
        keys.clear();
        size_t start = 0;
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
}

std::optional<Options> parseOptions (const std::vector<std::string>& args, std::string& error)
{
    Options o;
    bool notesGiven = false;

    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool takesValue = a == "--midi" || a == "--notes" || a == "--velocity" || a == "--patch" || a == "--rate"
                             || a == "--block" || a == "--seconds" || a == "--hold" || a == "-o";
        if (takesValue && i + 1 >= args.size())
        {
            error = a + " needs a value";
            return std::nullopt;
        }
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
        else if (a == "-o")
            o.output = value;
        else
        {
            error = "unknown option " + a + " (" + usageText + ")";
            return std::nullopt;
        }
    }

    if (notesGiven && ! o.midiFile.empty())
    {
        error = "--midi and --notes exclude each other";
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
