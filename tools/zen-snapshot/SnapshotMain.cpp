// zen-snapshot: draws a piece of the interface into a PNG.
//
//   zen-snapshot --what VIEW -o FILE.png [--size WxH] [--skin ARCHIVE]
//   zen-snapshot --list
//
// Run it with a display (xvfb-run -a -s "-screen 0 1920x1080x24" ...). A picture that
// could not be made or written prints one line and exits with 1; a bad command line prints
// what is wrong and the usage, and exits with 2.

#include "gui/skin/ArchiveImageSource.h"
#include "tools/zen-snapshot/SnapshotTargets.h"
#include "testkit/WindowAtoms.h"
#include "tools/common/CommandLine.h"

#include <cstdio>

namespace
{
constexpr const char* usage =
    "usage: zen-snapshot --what VIEW -o FILE.png [--size WxH] [--skin ARCHIVE]\n"
    "       zen-snapshot --list\n";

int refuse (const juce::String& problem)
{
    return tessel::commandline::refuse ("zen-snapshot", problem.toStdString(), usage);
}

int fail (int code, const juce::String& message)
{
    std::fprintf (stderr, "zen-snapshot: %s\n", message.toRawUTF8());
    return code;
}

bool parseSize (const juce::String& text, juce::Rectangle<int>& size)
{
    const auto parts = juce::StringArray::fromTokens (text.toLowerCase(), "x", {});
    if (parts.size() != 2 || ! parts[0].containsOnly ("0123456789") || ! parts[1].containsOnly ("0123456789")
        || parts[0].length() > 5 || parts[1].length() > 5)
        return false;
    size = { parts[0].getIntValue(), parts[1].getIntValue() };
    return size.getWidth() >= 16 && size.getHeight() >= 16 && size.getWidth() <= 16384 && size.getHeight() <= 16384;
}

void listTargets()
{
    for (const auto& target : tessel::snapshot::registeredTargets())
        std::printf ("%-14s %s\n", target.name.toRawUTF8(), target.description.toRawUTF8());
}
}

int main (int argc, char** argv)
{
    // Views that open real windows (the standalone program's) need the window manager's
    // atoms, which a bare virtual display lacks; intern them before the framework connects.
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    tessel::testkit::internWindowManagerAtoms();

    tessel::snapshot::Request request;
    bool list = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument { juce::CharPointer_UTF8 (argv[i]) };
        const auto needsValue = argument == "--what" || argument == "-o" || argument == "--size" || argument == "--skin";
        if (needsValue && (i + 1 >= argc || tessel::commandline::looksLikeOption (argv[i + 1])))
            return refuse (argument + " needs a value");
        const juce::String value = needsValue ? juce::String (juce::CharPointer_UTF8 (argv[++i])) : juce::String();

        if (argument == "--what")
            request.what = value;
        else if (argument == "-o")
            request.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--size")
        {
            juce::Rectangle<int> size;
            if (! parseSize (value, size))
                return refuse ("--size wants WIDTHxHEIGHT between 16 and 16384, not \"" + value + "\"");
            request.size = size;
        }
        else if (argument == "--skin")
            request.skin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--list")
            list = true;
        else
            return refuse ("unknown argument \"" + argument + "\"");
    }

    if (list)
    {
        listTargets();
        return 0;
    }
    if (request.what.isEmpty() || request.output == juce::File())
        return refuse ("give the view with --what VIEW and the file with -o FILE.png");
    const auto* target = tessel::snapshot::findTarget (request.what);
    if (target == nullptr)
    {
        listTargets();
        return fail (2, "no view called \"" + request.what + "\"");
    }
    if (request.skin != juce::File() && ! request.skin.existsAsFile())
        return fail (2, "no skin archive at " + request.skin.getFullPathName());

    juce::ScopedJuceInitialiser_GUI framework;

    // The skin: the one named, else the installed one, else the one this build packed.
    if (request.skin != juce::File())
        tessel::ArchiveImageSource::useArchive (request.skin);
    else if (! tessel::ArchiveImageSource::defaultArchive().existsAsFile())
    {
        const auto built = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                               .getParentDirectory().getParentDirectory().getParentDirectory()
                               .getChildFile ("skin/data.cpt5");
        if (built.existsAsFile())
            tessel::ArchiveImageSource::useArchive (built);
    }

    juce::Image image;
    {
        tessel::snapshot::Session session (request);
        image = target->draw (session);
    }
    if (! image.isValid())
        return fail (1, "the view \"" + request.what + "\" drew nothing");

    // Written beside the target and renamed over it, so a failed run leaves no half file.
    juce::TemporaryFile temporary (request.output);
    {
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            return fail (1, "cannot write " + request.output.getFullPathName());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail (1, "cannot write " + request.output.getFullPathName());

    std::printf ("%s: %d x %d\n", request.output.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
