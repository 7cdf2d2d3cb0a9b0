/*
 * Builds small skin archives and checks that their images are extracted to a temporary folder,
 * decoded and cached, and that damaged or outdated copies are replaced. Two stores outlast a
 * single ArchiveImageSource: the extracted files on disk and the decoded images in memory. A test
 * that wants the disk copy looked at again must therefore drop its images and call releaseUnused
 * first. The fixture clears both stores after each test, and tests that depend on an empty folder
 * also clear it at the start, since an aborted run leaves its files behind.
 */
#include "gui/skin/ArchiveImageSource.h"
#include "gui/skin/DecodedImageCache.h"
#include "platform/Folders.h"
#include "tests/patches/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tessel::ArchiveImageSource;
using tessel::tsl::CptWriter;
using namespace tessel::test::archive;

namespace
{
// Fully opaque, so the colour comes back from the PNG exactly, with no rounding through alpha.
const juce::Colour corner (0xff102030);

// A 3 x 2 image with a distinct colour in its last pixel.
juce::MemoryBlock threeByTwoPng()
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (0, 0, juce::Colours::white);
    // PNG rows run from top to bottom, so finding this pixel again shows that the image was
    // decoded to its end.
    image.setPixelAt (2, 1, corner);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::File skinArchive (const juce::File& target)
{
    // The archive holds one good image, one text under an image name and one PNG without its last
    // 20 bytes. The closing IEND chunk takes 12 of those, so the cut also reaches into the chunk
    // before it. Both data blocks stay alive until writeTo has run, whether or not addFile copies
    // them.
    CptWriter writer;
    const auto png = threeByTwoPng();
    const auto text = bytesOf ("not an image");
    EXPECT_TRUE (writer.addFile ("3D/misc/led.png", png.getData(), png.getSize()).wasOk());
    EXPECT_TRUE (writer.addFile ("3D/misc/broken.png", text.getData(), text.getSize()).wasOk());
    EXPECT_TRUE (writer.addFile ("3D/misc/cut.png", png.getData(), png.getSize() - 20).wasOk());
    const auto result = writer.writeTo (target);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return target;
}

juce::File extractionFolder()
{
    // Named after the running executable. This has to match the folder the image source extracts
    // to, or the clean-up and the checks on extracted files would look in the wrong place.
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    return tessel::platform::privateTempFolder().getChildFile (module);
}

// Every test here extracts a tiny stand-in skin into the program's extraction folder: it
// goes again when the test ends, so no later test (or run) finds the stand-in's images.
struct ArchiveImageSourceTest : testing::Test
{
    void TearDown() override
    {
        extractionFolder().deleteRecursively();
        // Runs after the test body has ended, when its local images no longer hold on to cached
        // ones.
        tessel::DecodedImageCache::releaseUnused();
    }
};

ino_t inodeOf (const juce::File& file)
{
    // A file replaced by renaming a new one over it gets another inode, so an unchanged number
    // shows that the copy was left alone. If stat fails, the zeroed struct gives 0; callers make
    // sure first that the file exists.
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_ino;
}
}

TEST_F (ArchiveImageSourceTest, DecodesAnEntryOnceAndServesItFromTheCache)
{
    extractionFolder().deleteRecursively();
    const ArchiveImageSource source (skinArchive (scratchFolder().getChildFile ("data.cpt5")));
    ASSERT_TRUE (source.isAvailable());

    const auto image = source.getImage ("3D/misc/led.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 3);
    EXPECT_EQ (image.getHeight(), 2);
    EXPECT_EQ (image.getPixelAt (2, 1), corner);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);

    // The copy keeps the entry's folders but carries the extension .tessel in place of .png.
    const auto extracted = extractionFolder().getChildFile ("3D/misc/led.tessel");
    ASSERT_TRUE (extracted.existsAsFile());
    const auto inode = inodeOf (extracted);

    const auto again = source.getImage ("3D/misc/led.png");
    // The same pixel data object, not merely equal colours: the second request was served without
    // decoding.
    EXPECT_EQ (again.getPixelData(), image.getPixelData());
    EXPECT_EQ (inodeOf (extracted), inode);

    // An unknown name, a text and a cut PNG all give an invalid image, which the caller can test
    // for.
    EXPECT_FALSE (source.getImage ("3D/misc/none.png").isValid());
    EXPECT_FALSE (source.getImage ("3D/misc/broken.png").isValid());
    EXPECT_FALSE (source.getImage ("3D/misc/cut.png").isValid());   // a cut image is missing, not a crash
}

// A copy that an earlier run left damaged (a power cut while it was written) is extracted
// again instead of showing nothing for good.
TEST_F (ArchiveImageSourceTest, ADamagedCopyIsExtractedAgain)
{
    extractionFolder().deleteRecursively();
    const auto archive = skinArchive (scratchFolder().getChildFile ("data.cpt5"));
    // Source and image are temporaries that die with this statement, so nothing here keeps the
    // decoded image in use when releaseUnused is called.
    ASSERT_TRUE (ArchiveImageSource (archive).getImage ("3D/misc/led.png").isValid());
    const auto extracted = extractionFolder().getChildFile ("3D/misc/led.tessel");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (extracted.loadFileAsData (bytes));
    ASSERT_TRUE (extracted.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    // Dated two seconds ahead, the damaged half is newer than the archive, so comparing dates
    // alone would accept it.
    extracted.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2.0));

    // Without this the image decoded earlier could answer from memory and the damaged file would
    // never be read.
    tessel::DecodedImageCache::releaseUnused();
    const auto image = ArchiveImageSource (archive).getImage ("3D/misc/led.png");
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (2, 1), corner);
    // The full size shows that the file itself was repaired, not just the image returned.
    EXPECT_EQ (extracted.getSize(), (juce::int64) bytes.getSize());
}

// Copies from an earlier run are reused, but an archive replaced since (a new version
// installed) is read again instead of showing the old images.
TEST_F (ArchiveImageSourceTest, AReplacedArchiveIsExtractedAgain)
{
    extractionFolder().deleteRecursively();
    const auto archive = skinArchive (scratchFolder().getChildFile ("data.cpt5"));
    ASSERT_EQ (ArchiveImageSource (archive).getImage ("3D/misc/led.png").getWidth(), 3);
    const auto extracted = extractionFolder().getChildFile ("3D/misc/led.tessel");
    const auto inode = inodeOf (extracted);

    // Emptying the memory cache sends the next request to the copy on disk; the inode then tells
    // whether that copy was reused.
    tessel::DecodedImageCache::releaseUnused();
    EXPECT_EQ (ArchiveImageSource (archive).getImage ("3D/misc/led.png").getWidth(), 3);
    EXPECT_EQ (inodeOf (extracted), inode) << "an unchanged archive is not extracted again";

    // Five pixels wide instead of three, so the width alone tells the new archive from the old.
    juce::Image wider (juce::Image::ARGB, 5, 2, true);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (wider, png));
    CptWriter writer;
    ASSERT_TRUE (writer.addFile ("3D/misc/led.png", png.getData(), png.getDataSize()).wasOk());
    ASSERT_TRUE (writer.writeTo (archive).wasOk());
    // The test may run within one tick of a coarse file clock; two seconds ahead makes the archive
    // clearly newer than the copy.
    archive.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2.0));

    tessel::DecodedImageCache::releaseUnused();
    EXPECT_EQ (ArchiveImageSource (archive).getImage ("3D/misc/led.png").getWidth(), 5);
}

TEST_F (ArchiveImageSourceTest, WithoutAUsableArchiveEveryImageIsNull)
{
    const auto folder = scratchFolder();
    const auto garbage = folder.getChildFile ("garbage.cpt5");
    ASSERT_TRUE (garbage.replaceWithText (juce::String::repeatedString ("garbage ", 1000)));

    // The folder and a damaged archive are reported and survived, never thrown out.
    extractionFolder().deleteRecursively();
    // In order: an empty path, a folder, a file that does not exist and one with 8000 bytes of
    // text.
    for (const auto& archive : { juce::File(), folder, folder.getChildFile ("missing.cpt5"), garbage })
    {
        SCOPED_TRACE (archive.getFullPathName());
        const ArchiveImageSource source (archive);
        EXPECT_FALSE (source.isAvailable());
        EXPECT_FALSE (source.getImage ("3D/misc/led.png").isValid());
    }
    // The folder was deleted before the loop, so an unusable archive must not even create it.
    EXPECT_FALSE (extractionFolder().exists());
}

TEST_F (ArchiveImageSourceTest, SharedInstanceReadsTheCommonDataFolderOnFirstUse)
{
    const auto expected = tessel::platform::productCommonDataFolder().getChildFile ("data.cpt5");
    EXPECT_EQ (ArchiveImageSource::defaultArchive(), expected);

    // The archive must be in place before the first call of shared(), which reads it then and
    // hands out the same instance from there on.
    skinArchive (expected);
    auto& shared = ArchiveImageSource::shared();
    EXPECT_EQ (&shared, &ArchiveImageSource::shared());
    EXPECT_EQ (shared.getImage ("3D/misc/led.png").getPixelAt (2, 1), corner);
}
