// The product's own table, generated from resources/ and the font packages.

#include "patches/resources/EmbeddedResources.h"
#include "tests/support/FactoryData.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace res = tessel::resources;

namespace
{
// Copies the names into strings in table order, so that tests can compare them by index.
std::vector<juce::String> tableFileNames()
{
    std::vector<juce::String> names;
    for (int i = 0; i < res::namedResourceCount; ++i)
        names.emplace_back (res::resourceFileNames[i]);
    return names;
}

// From the header logo to the end, the table is fixed; only the patches before it grow.
const char* const fixedTail[] = {
    "TS-grey.png",
    "account.svg", "add.svg", "alpha.svg", "bin.svg", "block.svg", "browse.svg", "clock.svg",
    "close-no-circle.svg", "close.svg", "down-arrow.svg", "down-filled.svg", "expand.svg", "faders.svg",
    "filter.svg", "flip.svg", "folder.svg", "fx.svg", "hamburger.svg", "heart-filled.svg", "heart-outline.svg",
    "key-notes.svg", "keyboard-square.svg", "keyboard.svg", "knob-group.svg", "knob.svg", "menu-dots.svg",
    "redo.svg", "refresh-anticlockwise.svg", "refresh-clockwise.svg", "remove.svg", "reposition.svg",
    "retract.svg", "save.svg", "search.svg", "sequencer.svg", "settings.svg", "sort.svg", "tempo.svg",
    "tune-off-wide.svg", "tune-off.svg", "tune-on.svg", "undo.svg", "up-arrow.svg", "up-filled.svg", "wave.svg",
    "TS-logo-orange-dot.png", "TS-logo-white-orange-dot.png",
    "Oswald-Bold.ttf", "Oswald-Regular.ttf", "Oswald-SemiBold.ttf",
    "Sintony-Bold.otf", "Sintony-Bold.ttf", "Sintony-Regular.otf", "Sintony-Regular.ttf",
    "tslogoblack.svg",
};

// The order matters, as both table tests compare these names by position.
const char* const reverbPresets[] = {
    "01 Reverb - Slapback.xml", "02 Reverb - Small.xml", "03 Reverb - Medium.xml",
    "04 Reverb - Large.xml", "05 Reverb - Fucking Large.xml",
};
}

TEST (EmbeddedResources, TableEndsWithImagesIconsAndFontsInOrderAfterThePatches)
{
    const auto names = tableFileNames();
    const auto tail = std::size (fixedTail);
    // The subtraction below is unsigned and would wrap to a huge number if the table were shorter
    // than the tail.
    ASSERT_GE (names.size(), tail) << "fonts missing? run scripts/setup";

    // The tail is aligned with the end of the table, so this test holds for any number of patches.
    // With 213 entries and a tail of 56, the tail starts at index 157.
    const auto patches = names.size() - tail;
    for (size_t i = 0; i < tail; ++i)
        EXPECT_EQ (names[patches + i], fixedTail[i]) << "index " << patches + i;

    // Before the images: patches only, "Init.xml" first, the reverb presets last and in order.
    std::vector<juce::String> presets;
    for (size_t i = 0; i < patches; ++i)
    {
        EXPECT_TRUE (names[i].endsWith (".xml")) << names[i];
        // The initial patch is looked at when it appears, and index 0 is the one place it may
        // appear.
        if (names[i] == "Init.xml")
        {
            EXPECT_EQ (i, 0u);
        }
        const auto isPreset = std::any_of (std::begin (reverbPresets), std::end (reverbPresets),
                                           [&] (const char* preset) { return names[i] == preset; });
        // Once one preset has been collected, a later patch that is not a preset fails. This
        // proves that the presets form the end of the patch block.
        if (isPreset)
            presets.push_back (names[i]);
        else
        {
            EXPECT_TRUE (presets.empty()) << names[i] << " after a reverb preset";
        }
    }
    // The presets that were found must match the list from its start, so a gap or a swap shows as
    // a wrong name.
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i], reverbPresets[i]);
}

TEST (EmbeddedResources, NamedConstantsTheInterfaceUsesFindTheirFiles)
{
    // Each row ties the generated constant, its size, its identifier and its file name together,
    // so that a mix-up between two resources is caught.
    struct Named { const char* identifier; const char* data; int size; const char* fileName; };
    const Named named[] = {
        { "TSgrey_png", res::TSgrey_png, res::TSgrey_pngSize, "TS-grey.png" },
        { "TSlogowhiteorangedot_png", res::TSlogowhiteorangedot_png, res::TSlogowhiteorangedot_pngSize, "TS-logo-white-orange-dot.png" },
        { "closenocircle_svg", res::closenocircle_svg, res::closenocircle_svgSize, "close-no-circle.svg" },
        { "heartfilled_svg", res::heartfilled_svg, res::heartfilled_svgSize, "heart-filled.svg" },
        { "settings_svg", res::settings_svg, res::settings_svgSize, "settings.svg" },
        { "OswaldSemiBold_ttf", res::OswaldSemiBold_ttf, res::OswaldSemiBold_ttfSize, "Oswald-SemiBold.ttf" },
        { "tslogoblack_svg", res::tslogoblack_svg, res::tslogoblack_svgSize, "tslogoblack.svg" },
    };
    for (const auto& n : named)
    {
        int size = 0;
        // Pointers are compared here, not text: the lookup has to return the very array behind the
        // constant, not an equal copy.
        EXPECT_EQ (res::findNamedResource (n.identifier, size), n.data) << n.identifier;
        EXPECT_EQ (size, n.size);
        EXPECT_GT (size, 0);
        // One zero byte follows the content and is not part of the size, so text resources can be
        // read as C strings.
        EXPECT_EQ (n.data[size], 0);
        EXPECT_EQ (res::findResourceByFileName (n.fileName, size), n.data) << n.fileName;
    }
}

TEST (EmbeddedResources, IconsAreBlackDrawingsAndImagesDecode)
{
    // Counts the files examined, so that a changed file extension cannot make the test pass with
    // nothing checked.
    int checked = 0;
    for (int i = 0; i < res::namedResourceCount; ++i)
    {
        const juce::String fileName (res::resourceFileNames[i]);
        int size = 0;
        // The lookup goes through the identifier of the same index, which ties the two name arrays
        // to each other.
        const char* data = res::findNamedResource (res::resourceIdentifiers[i], size);
        ASSERT_NE (data, nullptr) << fileName;
        SCOPED_TRACE (fileName.toStdString());

        if (fileName.endsWith (".svg"))
        {
            // Buttons recolour an icon by replacing black, so nothing else may be painted.
            const auto svg = juce::parseXML (juce::String::fromUTF8 (data, size));
            ASSERT_NE (svg, nullptr);
            EXPECT_TRUE (svg->hasTagName ("svg"));
            EXPECT_TRUE (svg->hasAttribute ("viewBox"));
            // The loop walks the direct children of the root. An element without the attribute
            // counts as "none" and passes.
            for (auto* element = svg->getFirstChildElement(); element != nullptr; element = element->getNextElement())
                for (const char* attribute : { "fill", "stroke" })
                {
                    const auto paint = element->getStringAttribute (attribute, "none");
                    EXPECT_TRUE (paint == "#000000" || paint == "none") << element->toString();
                }
            ++checked;
        }
        else if (fileName.endsWith (".png"))
        {
            const auto image = juce::ImageFileFormat::loadFrom (data, size_t (size));
            EXPECT_TRUE (image.isValid());
            // The images need an alpha channel as well as a readable format.
            EXPECT_TRUE (image.hasAlphaChannel());
            ++checked;
        }
    }
    // The drawings are the 45 icons plus tslogoblack.svg; the images are TS-grey.png and the two
    // orange dot logos.
    EXPECT_EQ (checked, 46 + 3);
}

// The whole table: the initial patch, the factory bank, then the fixed files; every
// identifier made from its file name by the identifier rule, and every entry found by it
// with the bytes of the file it came from.
TEST (EmbeddedResources, TableHoldsTheInitialPatchTheWholeBankAndTheFixedFilesByIdentifier)
{
    const auto names = tableFileNames();
    // One initial patch, 151 bank patches, 5 reverb presets and 56 fixed files make 213. The index
    // ranges below rest on this: 0, then 1 to 151, 152 to 156 and 157 to 212.
    ASSERT_EQ (names.size(), 213u);
    EXPECT_EQ (names[0], "Init.xml");

    auto bank = tessel::test::shippedFactoryPatchFolder().findChildFiles (juce::File::findFiles, false, "*.xml");
    ASSERT_EQ (bank.size(), 151);
    std::vector<juce::String> bankNames;
    for (const auto& file : bank)
        bankNames.push_back (file.getFileName());
    // The order in which a folder lists its files depends on the file system, so the names are
    // sorted by their UTF-8 bytes, the order the table uses. By bytes, capitals come before small
    // letters.
    std::sort (bankNames.begin(), bankNames.end(), [] (const juce::String& a, const juce::String& b) {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    });
    for (size_t i = 0; i < bankNames.size(); ++i)
        EXPECT_EQ (names[1 + i], bankNames[i]) << "index " << 1 + i;
    // The presets follow the bank directly: 1 + 151 = 152.
    for (size_t i = 0; i < std::size (reverbPresets); ++i)
        EXPECT_EQ (names[152 + i], reverbPresets[i]);
    for (size_t i = 0; i < std::size (fixedTail); ++i)
        EXPECT_EQ (names[157 + i], fixedTail[i]) << "index " << 157 + i;

    // Works out the identifier independently of the generator. Spaces and dots become underscores,
    // letters, digits and underscores stay, and other characters vanish. "close-no-circle.svg"
    // gives "closenocircle_svg", and "01 Reverb - Small.xml" would give "_01_Reverb__Small_xml",
    // with two underscores where the dash stood between spaces.
    const auto identifierFor = [] (const juce::String& fileName) {
        std::string id;
        for (const char c : fileName.toStdString())
        {
            if (c == ' ' || c == '.')
                id += '_';
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
                id += c;
        }
        // A C++ identifier cannot start with a digit, so such a name gets an underscore in front.
        return (! id.empty() && id[0] >= '0' && id[0] <= '9') ? "_" + id : id;
    };

    const auto resources = juce::File (ZEN_SOURCE_DIR).getChildFile ("resources");
    for (int i = 0; i < res::namedResourceCount; ++i)
    {
        SCOPED_TRACE (res::resourceFileNames[i]);
        EXPECT_EQ (std::string (res::resourceIdentifiers[i]), identifierFor (res::resourceFileNames[i]));
        int size = 0;
        const char* data = res::findNamedResource (res::resourceIdentifiers[i], size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data[size], 0);

        // Patches and presets are compared with the files they were made from.
        const juce::String fileName (res::resourceFileNames[i]);
        // The index decides the source folder. From 157 on this still builds a path under
        // "reverb", which is not used, because the comparison below ends at 156.
        const auto source = i == 0 ? resources.getChildFile (fileName)
                                   : (i <= 151 ? tessel::test::shippedFactoryPatchFolder().getChildFile (fileName)
                                               : resources.getChildFile ("reverb").getChildFile (fileName));
        if (i <= 156)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (source.loadFileAsData (bytes));
            // The whole blocks are compared, size included, so a changed line end or a cut file
            // would fail.
            EXPECT_EQ (bytes, juce::MemoryBlock (data, static_cast<size_t> (size)));
        }
    }
}
