#include "patches/archive/CPTFile.h"
#include "tests/patches/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using tessel::tsl::CPTFile;
using tessel::tsl::CptWriter;
using tessel::tsl::Exception;
using tessel::tsl::Input;
using namespace tessel::test::archive;

namespace
{
class CPTFileInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CptWriter writer;
        const uint8_t numbers[] = { 0x12, 0x34, 0x56, 0x78, 0x9A };
        const auto digits = bytesOf ("0123456789");
        const auto lines = bytesOf ("ab\ncd");
        EXPECT_TRUE (writer.addFile ("numbers", numbers, sizeof (numbers)).wasOk());
        EXPECT_TRUE (writer.addFile ("digits", digits.getData(), digits.getSize()).wasOk());
        EXPECT_TRUE (writer.addFile ("lines", lines.getData(), lines.getSize()).wasOk());
        writer.encipherWithSeed (1234);
        archive = std::make_unique<CPTFile> (save (build (writer)));
    }

    std::unique_ptr<Input> open (const char* name) { return archive->createInputStream (name); }

    std::unique_ptr<CPTFile> archive;
};
}

TEST_F (CPTFileInputTest, ReadClampsToTheEntryAndSeekModesMoveThePosition)
{
    auto in = open ("digits");
    char buffer[32] = {};
    EXPECT_EQ (in->read (buffer, 4), 4);
    EXPECT_EQ (in->getPosition(), 4u);
    EXPECT_EQ (in->read (buffer, 100), 6);
    EXPECT_EQ (std::string (buffer, 6), "456789");
    EXPECT_TRUE (in->isExhausted());
    EXPECT_EQ (in->read (buffer, 100), 0);

    struct Step { int64_t offset; int mode; uint32_t position; };
    const Step steps[] = {
        { 3, 0, 3 }, { 2, 1, 5 }, { -1, 1, 4 }, { 4, 2, 6 }, { 0, 2, 10 }, { 9, 3, 10 }, { 1, 0, 1 }, { 20, 0, 20 },
    };
    for (const auto& step : steps)
    {
        in->seek (step.offset, step.mode);
        EXPECT_EQ (in->getPosition(), step.position) << step.offset << " mode " << step.mode;
    }

    // Past the end nothing is read; from 6 backwards the remaining digits come out.
    EXPECT_TRUE (in->isExhausted());
    EXPECT_EQ (in->read (buffer, 1), 0);
    in->seek (4, 2);
    EXPECT_EQ (in->read (buffer, 100), 4);
    EXPECT_EQ (std::string (buffer, 4), "6789");
}

TEST_F (CPTFileInputTest, BigEndianNumbersAndNoStaleBytesAtTheEnd)
{
    auto in = open ("numbers");
    EXPECT_EQ (in->readUInt16BE(), 0x1234);
    in->seek (0, 0);
    EXPECT_EQ (in->readUInt32BE(), 0x12345678u);
    EXPECT_EQ (in->readUInt32BE(), 0x9A000000u);   // one byte left: the rest reads as zero
    in->seek (1, 0);
    EXPECT_EQ (in->readByte(), 0x34);
}

TEST_F (CPTFileInputTest, ReadLineStopsAfterNewlineAndTerminates)
{
    auto in = open ("lines");
    char buffer[8];

    std::memset (buffer, 'x', sizeof (buffer));
    EXPECT_EQ (in->readLine (buffer, 8), 3);
    EXPECT_STREQ (buffer, "ab\n");

    std::memset (buffer, 'x', sizeof (buffer));
    EXPECT_EQ (in->readLine (buffer, 8), 2);   // stops at the entry's end
    EXPECT_STREQ (buffer, "cd");

    // The last byte of the buffer is always a zero, even over copied text.
    in->seek (0, 0);
    std::memset (buffer, 'x', sizeof (buffer));
    EXPECT_EQ (in->readLine (buffer, 2), 2);
    EXPECT_STREQ (buffer, "a");

    // A zero length writes nothing and reads nothing.
    std::memset (buffer, 'x', sizeof (buffer));
    EXPECT_EQ (in->readLine (buffer, 0), 0);
    EXPECT_EQ (buffer[0], 'x');
    EXPECT_EQ (in->getPosition(), 2u);
}

TEST_F (CPTFileInputTest, WriteIsUnimplementedAndCloseEndsReading)
{
    auto in = open ("digits");
    try
    {
        in->write ("x", 1);
        ADD_FAILURE() << "write did not throw";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (e.message, "Unimplemented");
        EXPECT_EQ (e.line, 232);
        EXPECT_EQ (e.code, -64444);
        EXPECT_EQ (e.sourceFile, "modules/TS_Shared_Lib/CPT/tslCPTFileInput");
    }

    // Streams read independently of each other.
    auto other = open ("digits");
    char a = 0, b = 0;
    in->seek (7, 0);
    EXPECT_EQ (in->read (&a, 1), 1);
    EXPECT_EQ (other->read (&b, 1), 1);
    EXPECT_EQ (a, '7');
    EXPECT_EQ (b, '0');

    in->close();
    EXPECT_EQ (in->getPosition(), 0u);
    EXPECT_EQ (in->read (&a, 1), 0);
    EXPECT_EQ (other->read (&b, 1), 1);
    EXPECT_EQ (b, '1');
}
