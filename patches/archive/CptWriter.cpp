/*
 * Collects folders and files in memory and lays them out as one archive image. Every addition goes
 * through add, which checks the path, adds missing parents first and records the item's position
 * by name. build fixes all offsets before it writes any entry, because the index stores them and
 * comes before the data, and enciphers last. It changes no item, so it can be called again after
 * more additions.
 */
#include "patches/archive/CptWriter.h"

#include "patches/archive/CptCipher.h"
#include "platform/FileOperations.h"

#include <algorithm>
#include <cstring>

namespace tessel::tsl
{
namespace
{
    constexpr uint64_t blockSize = cipher::blockSize;
    constexpr uint64_t largestArchive = 0xFFFFFFFFu;   // offsets and sizes are 32-bit

    uint64_t roundUpToBlock (uint64_t n)
    {
        // 0 stays 0, 1 becomes 4096, 4096 stays 4096 and 4097 becomes 8192.
        return (n + blockSize - 1) / blockSize * blockSize;
    }

    juce::String checkPath (const juce::String& path)
    {
        if (path.isEmpty())
            return "an entry needs a name";
        // A leading "/" or a doubled one gives an empty part, so "/a" and "a//b" are refused here.
        for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
            if (part.isEmpty() || part == "." || part == "..")
                return "the entry name \"" + path + "\" is not a plain relative path";
        return {};
    }
}

juce::Result CptWriter::addFolder (const juce::String& path)
{
    return add (path, true, nullptr, 0);
}

juce::Result CptWriter::addFile (const juce::String& path, const void* data, size_t size)
{
    return add (path, false, data, size);
}

juce::Result CptWriter::add (const juce::String& path, bool isFolder, const void* data, size_t size)
{
    if (const auto problem = checkPath (path); problem.isNotEmpty())
        return juce::Result::fail (problem);

    if (const auto found = itemByName.find (path); found != itemByName.end())
    {
        // Adding a folder again succeeds without a second entry. The parent step below relies on
        // this, as it asks for the parent on every addition.
        if (isFolder && items[found->second].isFolder)
            return juce::Result::ok();
        return juce::Result::fail ("the archive already holds an entry named \"" + path + "\"");
    }

    uint32_t parentId = 0;
    const auto slash = path.lastIndexOfChar ('/');
    if (slash > 0)
    {
        const auto parent = path.substring (0, slash);
        // Recurses up to the top-level folder, so parents get lower ids than their children. In an
        // empty writer "a/b/c.png" adds "a" as 1, "a/b" as 2 and the file as 3 with parent id 2. A
        // parent path already held by a file fails here.
        if (const auto result = addFolder (parent); result.failed())
            return result;
        parentId = static_cast<uint32_t> (itemByName.at (parent) + 1);
    }

    Item item;
    item.name = path;
    item.isFolder = isFolder;
    item.parentId = parentId;
    if (! isFolder && size > 0)
        item.data.append (data, size);

    // The size before the push is the new item's position, so this must come before push_back.
    itemByName.emplace (path, items.size());
    items.push_back (std::move (item));
    return juce::Result::ok();
}

juce::Result CptWriter::addFolderContents (const juce::File& folder)
{
    if (! folder.isDirectory())
        return juce::Result::fail ("\"" + folder.getFullPathName() + "\" is not a folder");
    return addChildren (folder, {});
}

juce::Result CptWriter::addChildren (const juce::File& folder, const juce::String& prefix)
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Sorting makes the entry order, and with it the ids and offsets, independent of the order in
    // which the file system lists the folder.
    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
    {
        return std::strcmp (a.getFileName().toRawUTF8(), b.getFileName().toRawUTF8()) < 0;
    });

    // The first failure ends the walk; entries added before it stay in the writer.
    for (const auto& child : children)
    {
        const auto name = prefix + child.getFileName();
        if (child.isDirectory())
        {
            if (auto result = addFolder (name); result.failed())
                return result;
            if (auto result = addChildren (child, name + "/"); result.failed())
                return result;
        }
        else
        {
            juce::MemoryBlock data;
            if (! child.loadFileAsData (data))
                return juce::Result::fail ("cannot read \"" + child.getFullPathName() + "\"");
            if (auto result = addFile (name, data.getData(), data.getSize()); result.failed())
                return result;
        }
    }
    return juce::Result::ok();
}

juce::Result CptWriter::build (juce::MemoryBlock& archive) const
{
    juce::MemoryOutputStream index;
    index.writeInt (static_cast<int> (0xF00B04FFu));
    index.writeShort (5);           // major
    index.writeShort (0);           // minor
    index.writeInt (0);             // header word
    index.write ("INFO", 4);
    const auto infoBytes = info.toRawUTF8();
    const auto infoLength = info.getNumBytesAsUTF8();
    index.writeInt (static_cast<int> (infoLength));
    index.write (infoBytes, infoLength);
    index.write ("IDX!", 4);
    index.writeInt (0);
    index.writeInt (static_cast<int> (items.size()));

    uint64_t indexSize = index.getDataSize();
    // Two bytes of folder flag, four of name length, the name itself, then offset, size, id and
    // parent id. A 7-byte name takes 29 bytes. This must match the writing loop below.
    for (const auto& item : items)
        indexSize += 2 + 4 + item.name.getNumBytesAsUTF8() + 4 * 4;

    // Lay the file entries out after the index, each on its own block boundary.
    std::vector<uint64_t> offsets;
    offsets.reserve (items.size());
    // With a 100-byte index, the first file starts at 8192.
    uint64_t end = roundUpToBlock (blockSize + indexSize);
    for (const auto& item : items)
    {
        // An empty file gets the current end but takes no room, so the next file has the same
        // offset.
        offsets.push_back (item.isFolder ? 0 : end);
        end += roundUpToBlock (item.data.getSize());
    }

    // Checked before any offset or size is narrowed to 32 bits; no offset exceeds end. The casts
    // to int further down keep the bit pattern, so values above 2 GB are stored correctly.
    if (end > largestArchive)
        return juce::Result::fail ("the archive would exceed 4 GB");

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const auto nameLength = item.name.getNumBytesAsUTF8();
        index.writeShort (item.isFolder ? 1 : 0);
        index.writeInt (static_cast<int> (nameLength));
        index.write (item.name.toRawUTF8(), nameLength);
        index.writeInt (static_cast<int> (offsets[i]));
        index.writeInt (static_cast<int> (item.isFolder ? 0 : item.data.getSize()));
        index.writeInt (static_cast<int> (i + 1));
        index.writeInt (static_cast<int> (item.parentId));
    }
    // The offsets were laid out from the computed size, so an index of another length could run
    // into the first file.
    jassert (index.getDataSize() == indexSize);

    // Zero-filled, so the unused header bytes and the padding after the index and each file are
    // zeros before enciphering.
    archive = juce::MemoryBlock (static_cast<size_t> (end), true);
    auto* bytes = static_cast<uint8_t*> (archive.getData());

    if (keySeed.has_value())
    {
        bytes[0] = 1;
        // The seed is stored lowest byte first: 0x11223344 becomes 44 33 22 11 in bytes 1 to 4.
        for (int i = 0; i < 4; ++i)
            bytes[1 + i] = static_cast<uint8_t> (*keySeed >> (8 * i));
    }

    std::memcpy (bytes + blockSize, index.getData(), index.getDataSize());
    for (size_t i = 0; i < items.size(); ++i)
        if (! items[i].isFolder && items[i].data.getSize() > 0)
            std::memcpy (bytes + offsets[i], items[i].data.getData(), items[i].data.getSize());

    // Units are independent and everything after the header is block-aligned, so the whole
    // tail can be enciphered in one pass.
    if (keySeed.has_value())
        cipher::encipherBytes (bytes + blockSize, static_cast<size_t> (end - blockSize), cipher::deriveKey (*keySeed));

    return juce::Result::ok();
}

juce::Result CptWriter::writeTo (const juce::File& target) const
{
    juce::MemoryBlock archive;
    if (auto result = build (archive); result.failed())
        return result;
    if (! platform::replaceFileWithData (target, archive.getData(), archive.getSize()))
        return juce::Result::fail ("cannot write \"" + target.getFullPathName() + "\"");
    return juce::Result::ok();
}
}
