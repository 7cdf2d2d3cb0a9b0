#include "patches/archive/CPTFile.h"

#include "platform/FileOperations.h"
#include "platform/Folders.h"
#include "platform/RegularFileReader.h"

#include <cstring>
#include <iostream>
#include <sys/stat.h>

namespace tessel::tsl
{
namespace
{
    constexpr uint32_t magicNumber = 0xF00B04FFu;
    constexpr uint32_t firstIndexBlockOffset = 4096;
    constexpr uint16_t folderType = 1;

    // type, name length, offset, size, id, parent id: the least one index entry can take.
    constexpr uint64_t smallestIndexEntry = 2 + 4 + 4 + 4 + 4 + 4;

    juce::String textFromBytes (const char* bytes, size_t length)
    {
        if (juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (length)))
            return juce::String::fromUTF8 (bytes, static_cast<int> (length));

        // Not UTF-8: every byte is one 8-bit character.
        juce::String text;
        text.preallocateBytes (length * 2);
        for (size_t i = 0; i < length; ++i)
            text += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (bytes[i])));
        return text;
    }

    // The size of the opened archive (a regular file: openRegularStdioFile checked it).
    bool sizeOfOpenFile (std::FILE* file, uint64_t& size)
    {
        struct stat info {};
        if (::fstat (::fileno (file), &info) != 0)
            return false;
        size = static_cast<uint64_t> (info.st_size);
        return true;
    }
}

CPTFile::CPTFile (const juce::File& archive)
    : archivePath (archive.getFullPathName()), archiveFile (archive)
{
    file.reset (platform::openRegularStdioFile (archive, maxArchiveBytes));
    if (file == nullptr || ! sizeOfOpenFile (file.get(), fileSize))
        throw Exception (cpt::textCannotOpen, cpt::archiveSource, cpt::lineArchiveOpen, cpt::codeCannotOpen);

    // The header block is read before enciphering is switched on, so it stays plain.
    position = 0;
    uint8_t cipherFlag = 0;
    readBytes (&cipherFlag, 1);
    if (cipherFlag == 1)
    {
        position = 1;
        keySeed = readUInt32();
        key = cipher::deriveKey (keySeed);
        enciphered = true;
    }

    position = firstIndexBlockOffset;
    if (readUInt32() != magicNumber)
        throw Exception (cpt::textNotValid, cpt::archiveSource, cpt::lineMagic, cpt::codeInvalid);

    const auto major = readUInt16();
    const auto minor = readUInt16();
    // Single precision on purpose: this is the comparison the format was defined with.
    version = static_cast<float> (major) + static_cast<float> (minor) * 0.01f;
    headerWord = readUInt32();
    if (version != 5.0f)
        throw Exception (cpt::textWrongVersion, cpt::archiveSource, cpt::lineVersion, cpt::codeInvalid);

    char tag[4] = {};
    readBytes (tag, 4);
    if (std::memcmp (tag, "INFO", 4) != 0)
        throwInvalid (cpt::lineInfoTag);

    infoLength = readUInt32();
    info = readText (infoLength);

    readBytes (tag, 4);
    if (std::memcmp (tag, "IDX!", 4) != 0)
        throwInvalid (cpt::lineIndexTag);

    readUInt32();   // not interpreted
    const auto count = readUInt32();
    requireWithinFile (uint64_t (position) + uint64_t (count) * smallestIndexEntry);

    entries.reserve (count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Entry entry;
        entry.isFolder = readUInt16() == folderType;
        entry.name = readText (readUInt32());
        entry.offset = readUInt32();
        entry.size = readUInt32();
        entry.id = readUInt32();
        entry.parentId = readUInt32();

        // A folder's offset and size are never used, so only file entries must lie inside.
        if (! entry.isFolder)
            requireWithinFile (entry.offset + entry.size);

        entries.push_back (std::move (entry));
    }
}

CPTFile::~CPTFile() = default;

void CPTFile::throwInvalid (int32_t line) const
{
    throw Exception (cpt::textInvalid, cpt::archiveSource, line, cpt::codeInvalid);
}

void CPTFile::requireWithinFile (uint64_t end) const
{
    if (end > fileSize)
        throwInvalid (cpt::lineIndexTag);
}

void CPTFile::readBytes (void* destination, size_t count)
{
    requireWithinFile (uint64_t (position) + count);

    auto* out = static_cast<uint8_t*> (destination);
    while (count > 0)
    {
        if (file == nullptr)
            throw Exception (cpt::textArchiveSeek, cpt::archiveSource, cpt::lineArchiveNoFile, cpt::codeNoFile);

        const int64_t block = position / cipher::blockSize;
        const size_t within = position % cipher::blockSize;
        const bool decipher = enciphered && block > 0;

        if (const int result = cache.load (file.get(), block, uint64_t (block) * cipher::blockSize,
                                           decipher ? &key : nullptr);
            result != 0)
            throw Exception (cpt::textArchiveSeek, cpt::archiveSource, cpt::lineArchiveSeek, result);

        // The file shrank since it was measured, or ends in a partial enciphered unit.
        if (within >= cache.validBytes())
            throwInvalid (cpt::lineIndexTag);

        const size_t n = std::min (count, cache.validBytes() - within);
        std::memcpy (out, cache.data() + within, n);
        out += n;
        count -= n;
        position += static_cast<uint32_t> (n);
    }
}

uint16_t CPTFile::readUInt16()
{
    uint8_t b[2];
    readBytes (b, 2);
    return uint16_t (b[0] | (b[1] << 8));
}

uint32_t CPTFile::readUInt32()
{
    uint8_t b[4];
    readBytes (b, 4);
    return uint32_t (b[0]) | (uint32_t (b[1]) << 8) | (uint32_t (b[2]) << 16) | (uint32_t (b[3]) << 24);
}

juce::String CPTFile::readText (uint32_t length)
{
    // Checked before allocating, so an absurd length cannot ask for gigabytes.
    requireWithinFile (uint64_t (position) + length);
    juce::HeapBlock<char> bytes (length + 1, true);
    readBytes (bytes.get(), length);
    return textFromBytes (bytes.get(), length);
}

const CPTFile::Entry* CPTFile::findEntry (const juce::String& path) const
{
    for (const auto& entry : entries)
        if (entry.name == path)
            return &entry;
    return nullptr;
}

bool CPTFile::isDirectory (const juce::String& path) const
{
    for (const auto& entry : entries)
        if (entry.isFolder && entry.name == path)
            return true;
    return false;
}

bool CPTFile::exists (const juce::String& path) const
{
    return findEntry (path) != nullptr;
}

void CPTFile::listDirectory (const juce::String& path, juce::StringArray& names) const
{
    const Entry* folder = nullptr;
    for (const auto& entry : entries)
    {
        if (entry.isFolder && entry.name == path)
        {
            folder = &entry;
            break;
        }
    }

    if (folder == nullptr)
        return;

    for (const auto& entry : entries)
        if (entry.parentId == folder->id)
            names.add (entry.name);
}

std::unique_ptr<Input> CPTFile::createInputStream (const juce::String& path) const
{
    if (const auto* entry = findEntry (path))
        return std::make_unique<CPTFileInput> (archivePath, entry->offset, entry->size, key, enciphered);
    return nullptr;
}

std::unique_ptr<CPTFileInput> CPTFile::createInputStreamIfArchiveExists (const juce::String& path) const
{
    if (! archiveFile.existsAsFile())
        return nullptr;
    if (const auto* entry = findEntry (path))
        return std::make_unique<CPTFileInput> (archivePath, entry->offset, entry->size, key, enciphered);
    return nullptr;
}

namespace
{
    // An entry name that stays inside the folder it is extracted to: relative, without
    // "." or ".." steps, backslashes or a home-folder "~". Entry names are outside input.
    bool staysInsideFolder (const juce::String& path)
    {
        if (path.isEmpty() || path.startsWithChar ('/') || path.startsWithChar ('~')
            || path.containsChar ('\\') || juce::File::isAbsolutePath (path))
            return false;
        for (const auto& step : juce::StringArray::fromTokens (path, "/", ""))
            if (step == "." || step == "..")
                return false;
        return true;
    }
}

juce::File CPTFile::extractToTempFile (const juce::String& path) const
{
    if (! staysInsideFolder (path))
    {
        std::cerr << "Zentrova3: the archive entry name " << path << " leaves the extraction folder; not extracted"
                  << std::endl;
        return {};
    }

    auto stream = createInputStreamIfArchiveExists (path);
    if (stream == nullptr)
        return {};

    const auto lastDot = path.lastIndexOfChar ('.');
    const auto stem = lastDot >= 0 ? path.substring (0, lastDot) : path;
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    const auto folder = platform::privateTempFolder().getChildFile (module);
    const auto target = folder.getChildFile (stem + ".tessel");
    if (! target.isAChildOf (folder))
        return {};

    // Copies left by earlier runs are reused, unless the archive was replaced since they
    // were made: an updated skin must not keep showing the old images.
    if (target.existsAsFile() && target.getLastModificationTime() >= archiveFile.getLastModificationTime())
        return target;

    juce::MemoryOutputStream copy (stream->getSize());
    if (! stream->isExhausted())
    {
        char buffer[256];
        for (;;)
        {
            const int got = stream->read (buffer, static_cast<int> (sizeof (buffer)));
            copy.write (buffer, static_cast<size_t> (got));
            if (got < static_cast<int> (sizeof (buffer)) || stream->isExhausted())
                break;
        }
    }

    // A short copy would be decoded as a broken image on every later run, so nothing is
    // written unless the whole entry was read.
    if (copy.getDataSize() != stream->getSize())
    {
        std::cerr << "Zentrova3: the archive entry " << path << " could not be read completely from "
                  << archivePath << std::endl;
        return {};
    }

    // A copy can always be made again, so it is not synced to the disk (that made writing
    // the whole skin several times slower); whoever reads it checks it (the image source
    // checks every image whole and extracts a damaged one again).
    if (! platform::replaceCacheFile (target, copy.getData(), copy.getDataSize()))
        return {};

    return target;
}
}
