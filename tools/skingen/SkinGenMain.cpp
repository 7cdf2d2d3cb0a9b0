// skingen OUTPUT_FOLDER          draws every skin entry into the folder, under its archive path
// skingen --sheet SHEET.png      draws a contact sheet of all entries (first, middle and last frames)
// skingen --list                 prints each entry: path, frames, frame width x height
// skingen --entry NAME OUT.png    writes one entry as a PNG (to look at the JPEG backgrounds)
//
// Deterministic: the same sources draw the same files. Exit code 0 on success; on a
// failed write one line on the standard error stream and exit code 1; a bad command line
// prints what is wrong and the usage, exits with 2 and writes nothing.

#include "SkinEntries.h"
#include "SkinPng.h"
#include "SkinStyle.h"

#include "testkit/ParameterLayoutHost.h"
#include "tools/common/CommandLine.h"

#include <iostream>

namespace tessel::skin
{
// Builds the whole skin in memory and then lists it, writes one entry, draws a contact sheet or
// fills a folder. main checks the command line before anything else is set up, starts the graphics
// framework, collects every entry through allEntries and picks the mode from the first argument.
// Each mode works from that same list, so even a listing draws all images first. Failures while
// writing go through fail, which supplies the exit code.
Entries allEntries (tessel::ParameterLayoutHost& parameters)
{
    Entries entries;
    // The order of these calls is the order of the listing, of the contact sheet and of the files
    // written.
    addFrontPanelBackground (entries);
    addKnobsAndWheels (entries);
    addDisplays (entries, parameters);
    addButtonsAndSwitches (entries, parameters);
    addKeysAndMisc (entries, parameters);
    addTableEditor (entries);
    return entries;
}
}

namespace
{
constexpr const char* usage =
    "usage: skingen OUTPUT_FOLDER          draws every skin entry into the folder\n"
    "       skingen --sheet SHEET.png      draws a contact sheet of all entries\n"
    "       skingen --list                 prints each entry: path, frames, frame size\n"
    "       skingen --entry NAME OUT.png   writes one entry as a PNG\n";

// What is wrong with the command line, or nothing when it is one of the forms above.
std::string commandLineProblem (const juce::StringArray& args)
{
    if (args.isEmpty())
        return "no output folder given";
    const auto& mode = args[0];
    // wanted counts all arguments including the mode itself, and -1 stands for the plain folder
    // form. So "--entry NAME" has two where three are needed and is refused.
    const int wanted = mode == "--sheet" ? 2 : mode == "--list" ? 1 : mode == "--entry" ? 3 : -1;
    if (wanted < 0 && tessel::commandline::looksLikeOption (mode.toStdString()))
        return "unknown option " + mode.toStdString();
    if (wanted < 0 && args.size() != 1)
        return "too many arguments: give one output folder";
    if (wanted > 0 && args.size() != wanted)
        return mode.toStdString()
             + (wanted == 1 ? " takes no other argument" : wanted == 2 ? " needs one file name" : " needs an entry name and a file name");
    // Runs last because the count tests let an empty text through: "--sheet" followed by an empty
    // name has the right number of arguments.
    for (const auto& a : args)
        if (a.isEmpty())
            return "an empty argument";
    return {};
}

// Returns the exit code so that callers can report and leave in one statement.
int fail (const juce::String& message)
{
    std::cerr << "skingen: " << message << std::endl;
    return 1;
}

// Writes one entry under its archive path, creating the subfolders that the slashes in its name
// call for. False means that a folder, the file or the encoding failed.
bool writeEntry (const tessel::skin::Entry& entry, const juce::File& folder)
{
    const auto file = folder.getChildFile (entry.name);
    if (! file.getParentDirectory().createDirectory())
        return false;
    // A JUCE file stream opens an existing file at its end, so without this the new image would be
    // appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    if (entry.name.endsWithIgnoreCase (".jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.92f);
        return jpeg.writeImageToStream (entry.image, out);
    }
    const auto png = tessel::skin::encodePng (entry.image);
    // An empty block from the encoder counts as a failure, so it is never reported as a written
    // file.
    return png.getSize() > 0 && out.write (png.getData(), png.getSize());
}

// Lays out ten shots to a row, each in a 200-pixel cell with 34 pixels below for its text. The
// shots point into the caller's entries, which must stay unchanged while the sheet is drawn.
juce::Image contactSheet (const tessel::skin::Entries& entries)
{
    constexpr int cell = 200, columns = 10, label = 34;
    std::vector<std::pair<const tessel::skin::Entry*, int>> shots;   // entry and frame
    for (const auto& e : entries)
    {
        if (e.frames == 1)
            shots.emplace_back (&e, 0);
        else
            for (int f : { 0, (e.frames - 1) / 2, e.frames - 1 })
                shots.emplace_back (&e, f);
    }

    // Rounds up so that a partly filled last row gets its space: 23 shots give (23 + 9) / 10 = 3
    // rows.
    const int rows = ((int) shots.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cell, rows * (cell + label), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3c3a3a));
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const auto& [entry, frame] = shots[i];
        const int x = (int) (i % columns) * cell, y = (int) (i / columns) * (cell + label);
        const int fw = entry->image.getWidth(), fh = entry->image.getHeight() / entry->frames;
        const auto frameImage = entry->image.getClippedImage ({ 0, frame * fh, fw, fh });
        const auto area = juce::Rectangle<int> (x + 4, y + 4, cell - 8, cell - 8).toFloat();
        // The 1 in the list keeps small images at their own size. A wheel frame of 79 x 224 is
        // scaled by 192 / 224 to about 68 x 192.
        const float scale = std::min ({ 1.0f, area.getWidth() / (float) fw, area.getHeight() / (float) fh });
        const auto target = juce::Rectangle<float> ((float) fw * scale, (float) fh * scale).withCentre (area.getCentre());
        g.drawImage (frameImage, target, juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawRect (target);
        g.setColour (juce::Colours::white);
        g.setFont (11.0f);
        g.drawFittedText (entry->name.fromLastOccurrenceOf ("/", false, false) + " #" + juce::String (frame) + "/"
                              + juce::String (entry->frames) + " " + juce::String (fw) + "x" + juce::String (fh),
                          x + 2, y + cell, cell - 4, label, juce::Justification::centredTop, 2);
    }
    return sheet;
}
}

int main (int argc, char** argv)
{
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Refusing here, before any drawing or file access, is what guarantees that a bad command line
    // writes nothing.
    if (const auto problem = commandLineProblem (args); ! problem.empty())
        return tessel::commandline::refuse ("skingen", problem, usage);

    juce::ScopedJuceInitialiser_GUI gui;   // fonts and images need the framework's graphics setup
    // Locals are destroyed in reverse order, so declaring this after gui releases the fonts while
    // the framework is still running, on every return below.
    struct FontRelease { ~FontRelease() { tessel::skin::releaseFonts(); } } fontRelease;

    tessel::ParameterLayoutHost parameters;
    const auto entries = tessel::skin::allEntries (parameters);

    if (args[0] == "--list")
    {
        for (const auto& e : entries)
            std::cout << e.name << '\t' << e.frames << '\t' << e.image.getWidth() << 'x'
                      << e.image.getHeight() / e.frames << '\n';
        return 0;
    }

    // Writes the entry's whole strip, not a single frame, and as a PNG whatever ending the file
    // name has. The first entry with a matching name ends the search.
    if (args[0] == "--entry" && args.size() == 3)
    {
        for (const auto& e : entries)
            if (e.name == args[1])
            {
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
                file.deleteFile();
                juce::FileOutputStream out (file);
                return out.openedOk() && juce::PNGImageFormat().writeImageToStream (e.image, out) ? 0 : fail ("cannot write " + args[2]);
            }
        return fail ("no entry " + args[1]);
    }

    // For a sheet the target is the file named second; otherwise the first argument is the output
    // folder. Relative paths start at the current directory.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (args[args[0] == "--sheet" ? 1 : 0]);
    if (args[0] == "--sheet")
    {
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (contactSheet (entries), out))
            return fail ("cannot write " + target.getFullPathName());
        return 0;
    }

    // Stops at the first failure; files written before it stay in the folder.
    for (const auto& e : entries)
        if (! writeEntry (e, target))
            return fail ("cannot write " + target.getChildFile (e.name).getFullPathName());
    return 0;
}
