// What one file at its kind's limits costs to read: patch files and host states (XML),
// and the compressed tree files (settings, mapping layouts, tables, the library,
// collections). Targets: at most 2 s and 300 MB each.
//
// Each kind is read in these shapes, each the worst its limits allow in one direction:
//  - "nodes": as many empty elements or trees as the kind holds;
//  - "full": as many trees as the kind holds, its properties shared out among them, each
//    a text of its own, and what is left of its bytes in the longest texts it allows
//    (trees only: in XML an attribute is a node too, so "nodes" is its fullest shape);
//  - "names": every element or node as full of properties as it may be, with as many
//    distinct names as the kind holds, made in descending order (each new identifier is
//    inserted at the front of the framework's sorted pool), and the rest repeated in an
//    order that changes from node to node;
//  - "longNames": as many distinct names of the longest the kind allows as it holds (all
//    alike but for their end, so every comparison of two reads them whole);
//  - "bytes": as many bytes as the kind holds, in the longest values it allows.
// A read is the reader and the conversion to a value tree, as a load does.
//
// The counter "peak MB" is how far the process's resident memory rose above where it was
// when the read began (the kernel's high-water mark, reset before each read); memory an
// earlier benchmark freed and the allocator kept is reused unseen, so run one benchmark
// per process (--benchmark_filter) for its figure. "read" is 1 when the file was read
// whole. On a machine whose fresh pages are slow to fault in, the time follows the memory.

#include "model/CompressedTreeFile.h"
#include "model/settings/HostStateBlock.h"
#include "patches/patchfile/PatchFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
enum class Shape { nodes, full, names, longNames, bytes };

// The process's resident and peak resident memory, in MB, from /proc/self/status.
double statusMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stod (line.substr (std::string (field).size())) / 1024.0;
    return 0.0;
}

// Starts a new high-water mark of resident memory at the current size.
void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// A name of the given width that sorts before every name made with a lower index.
std::string descendingName (const char* prefix, int index, int total)
{
    char digits[16];
    std::snprintf (digits, sizeof (digits), "%08d", total - 1 - index);
    return prefix + std::string (digits);
}

// A name of `length` bytes, alike for every index but its last eight characters.
std::string longName (size_t length, int index, int total)
{
    return std::string (length - 9, 'n') + descendingName ("", index, total);
}

//==============================================================================
// Compressed tree files, written byte by byte as the framework's tree format lays them out.
struct TreeStream
{
    juce::MemoryOutputStream zipped;
    juce::GZIPCompressorOutputStream zip { zipped, 1 };

    void text (const std::string& s) { zip.write (s.data(), s.size() + 1); }
    void count (int n) { zip.writeCompressedInt (n); }

    void stringValue (const std::string& s)
    {
        count (static_cast<int> (s.size()) + 2);
        zip.writeByte (5);   // the string marker
        text (s);
    }

    // Below the root: `total` properties, `perNode` to a child node, each written by
    // `property` (its index among all, and within its node).
    template <typename WriteProperty>
    void spreadProperties (int total, int perNode, WriteProperty&& property)
    {
        const auto children = (total + perNode - 1) / perNode;
        count (0);
        count (children);
        for (int c = 0, left = total; c < children; ++c, left -= perNode)
        {
            text ("a");
            count (std::min (perNode, left));
            for (int p = 0; p < std::min (perNode, left); ++p)
                property (c * perNode + p, p);
            count (0);
        }
    }
};

juce::File treeFileAtLimits (const tessel::TreeLimits& limits, const char* root, Shape shape)
{
    TreeStream s;
    s.text (root);
    switch (shape)
    {
        case Shape::nodes:
        {
            s.count (0);
            s.count (limits.maxNodes - 1);
            for (int i = 1; i < limits.maxNodes; ++i)
            {
                s.text ("a");
                s.count (0);
                s.count (0);
            }
            break;
        }

        case Shape::full:
        {
            // A short value takes at most 6 + 8 + 2 bytes with its name, a node 6 more.
            const auto children = limits.maxNodes - 1;
            const auto perNode = std::min (limits.maxPropertiesPerNode, limits.maxProperties / children);
            const auto shortBytes = static_cast<juce::int64> (children) * (6 + perNode * 16);
            const std::string longest (static_cast<size_t> (limits.maxStringBytes) - 16, 'x');
            auto longValues = (limits.maxBytes - shortBytes - 4096) / static_cast<juce::int64> (longest.size() + 16);
            s.count (0);
            s.count (children);
            for (int c = 0; c < children; ++c)
            {
                s.text ("a");
                s.count (perNode);
                for (int p = 0; p < perNode; ++p)
                {
                    s.text ("p" + std::to_string (p));
                    const auto own = std::to_string (c * perNode + p);
                    s.stringValue (longValues-- > 0 ? longest + own : "v" + own);
                }
                s.count (0);
            }
            break;
        }

        case Shape::names:
        {
            // Full nodes below the root; the first maxNames - 2 properties have names of
            // their own, the others repeat the first names, rotated by one per node.
            const auto perNode = limits.maxPropertiesPerNode;
            const auto children = std::min (limits.maxProperties / perNode, limits.maxNodes - 1);
            const auto unique = limits.maxNames - 2;
            s.count (0);
            s.count (children);
            for (int c = 0; c < children; ++c)
            {
                s.text ("a");
                s.count (perNode);
                for (int p = 0; p < perNode; ++p)
                {
                    const auto index = c * perNode + p;
                    s.text (descendingName ("n", index < unique ? index : (p + c) % perNode, unique));
                    s.count (0);
                }
                s.count (0);
            }
            break;
        }

        case Shape::longNames:
        {
            const auto length = static_cast<size_t> (limits.maxNameBytes);
            const auto count = limits.maxNames - 2;
            s.spreadProperties (count, std::min (limits.maxPropertiesPerNode, 64), [&] (int index, int)
            {
                s.text (longName (length, index, count));
                s.count (0);
            });
            break;
        }

        case Shape::bytes:
        {
            // Values of the longest string a kind allows, as many as its bytes hold.
            const std::string longest (static_cast<size_t> (limits.maxStringBytes), 'x');
            const auto valueBytes = static_cast<juce::int64> (longest.size()) + 16;
            const auto values = static_cast<int> ((limits.maxBytes - 4096) / valueBytes);
            s.spreadProperties (values, std::min (limits.maxPropertiesPerNode, 64), [&] (int, int p)
            {
                s.text ("p" + std::to_string (p));
                s.stringValue (longest);
            });
            break;
        }
    }
    s.zip.flush();

    const auto file = juce::File::createTempFile (".tessel");
    file.replaceWithData (s.zipped.getData(), s.zipped.getDataSize());
    return file;
}

struct TreeKind
{
    const tessel::TreeLimits& limits;
    const char* root;
};

void BM_TreeFileAtLimits (benchmark::State& state, TreeKind kind, Shape shape)
{
    const auto file = treeFileAtLimits (kind.limits, kind.root, shape);
    double peak = 0.0;
    bool read = false;
    for (auto _ : state)
    {
        resetPeakMemory();
        const auto before = statusMegabytes ("VmRSS:");
        {
            const auto tree = tessel::loadGzippedValueTree (file, kind.limits);
            read = tree.isValid();
        }
        peak = std::max (peak, statusMegabytes ("VmHWM:") - before);
    }
    state.counters["peak MB"] = peak;
    state.counters["read"] = read ? 1.0 : 0.0;
    state.counters["file MB"] = static_cast<double> (file.getSize()) / (1024.0 * 1024.0);
    file.deleteFile();
}

namespace limits = tessel::treeLimits;
const TreeKind settings { limits::settings, "user" };
const TreeKind mappingLayout { limits::mappingLayout, "MIDICC" };
const TreeKind table { limits::table, "Table" };
const TreeKind library { limits::library, "MD_LIB" };
const TreeKind collection { limits::collection, "TESSEL_COLLECTION" };

//==============================================================================
// Patch text (a file) and host states (the same text behind the block's header).
std::string patchTextAtLimits (const tessel::XmlLimits& limits, const char* root, Shape shape)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string (root) + ">";
    const auto end = "</" + std::string (root) + ">";
    switch (shape)
    {
        case Shape::nodes:
        case Shape::full:
            for (size_t i = 1; i < limits.maxNodes; ++i)
                text += "<a/>";
            break;

        case Shape::names:
        {
            // Full elements: each element and its attributes are nodes, the first
            // maxNames - 2 attributes have names of their own, the others repeat the
            // first names, rotated by one per element.
            const auto perElement = limits.maxAttributesPerElement;
            const auto elements = (limits.maxNodes - 1) / (perElement + 1);
            const auto unique = static_cast<int> (limits.maxNames) - 2;
            for (size_t e = 0; e < elements; ++e)
            {
                text += "<a";
                for (size_t p = 0; p < perElement; ++p)
                {
                    const auto index = static_cast<int> (e * perElement + p);
                    const auto repeated = static_cast<int> ((p + e) % perElement);
                    text += " " + descendingName ("n", index < unique ? index : repeated, unique) + "=\"\"";
                }
                text += "/>";
            }
            break;
        }

        case Shape::longNames:
        {
            const auto count = static_cast<int> (limits.maxNames) - 2;
            const auto perElement = static_cast<int> (limits.maxAttributesPerElement);
            for (int i = 0; i < count; ++i)
            {
                if (i % perElement == 0)
                    text += i == 0 ? "<a" : "/><a";
                text += " " + longName (limits.maxNameBytes, i, count) + "=\"\"";
            }
            text += "/>";
            break;
        }

        case Shape::bytes:
        {
            const auto room = static_cast<size_t> (limits.maxBytes) - text.size() - end.size() - 64;
            text += "<a v=\"" + std::string (room, 'x') + "\"/>";
            break;
        }
    }
    return text + end;
}

void BM_PatchFileAtLimits (benchmark::State& state, Shape shape)
{
    const auto text = patchTextAtLimits (tessel::upb::patchFileLimits, "patch", shape);
    const auto file = juce::File::createTempFile (".xml");
    file.replaceWithData (text.data(), text.size());
    double peak = 0.0;
    bool read = false;
    for (auto _ : state)
    {
        resetPeakMemory();
        const auto before = statusMegabytes ("VmRSS:");
        {
            const auto xml = tessel::upb::readPatchXml (file);
            read = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();
        }
        peak = std::max (peak, statusMegabytes ("VmHWM:") - before);
    }
    state.counters["peak MB"] = peak;
    state.counters["read"] = read ? 1.0 : 0.0;
    state.counters["file MB"] = static_cast<double> (file.getSize()) / (1024.0 * 1024.0);
    file.deleteFile();
}

void BM_HostStateAtLimits (benchmark::State& state, Shape shape)
{
    const auto text = patchTextAtLimits (tessel::upb::patchFileLimits, "STATE", shape);
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (tessel::settings::hostStateMagic));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    const auto block = out.getMemoryBlock();

    double peak = 0.0;
    bool read = false;
    for (auto _ : state)
    {
        resetPeakMemory();
        const auto before = statusMegabytes ("VmRSS:");
        {
            const auto xml = tessel::settings::readHostStateBlock (block.getData(), static_cast<int> (block.getSize()),
                                                                   tessel::upb::patchFileLimits);
            read = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();
        }
        peak = std::max (peak, statusMegabytes ("VmHWM:") - before);
    }
    state.counters["peak MB"] = peak;
    state.counters["read"] = read ? 1.0 : 0.0;
    state.counters["block MB"] = static_cast<double> (block.getSize()) / (1024.0 * 1024.0);
}
}

#define ZEN_AT_LIMITS(function, ...) \
    BENCHMARK_CAPTURE (function, __VA_ARGS__)->Unit (benchmark::kMillisecond)->Iterations (3)

ZEN_AT_LIMITS (BM_PatchFileAtLimits, nodes, Shape::nodes);
ZEN_AT_LIMITS (BM_PatchFileAtLimits, names, Shape::names);
ZEN_AT_LIMITS (BM_PatchFileAtLimits, longNames, Shape::longNames);
ZEN_AT_LIMITS (BM_PatchFileAtLimits, bytes, Shape::bytes);
ZEN_AT_LIMITS (BM_HostStateAtLimits, nodes, Shape::nodes);
ZEN_AT_LIMITS (BM_HostStateAtLimits, names, Shape::names);
ZEN_AT_LIMITS (BM_HostStateAtLimits, longNames, Shape::longNames);
ZEN_AT_LIMITS (BM_HostStateAtLimits, bytes, Shape::bytes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, settings_nodes, settings, Shape::nodes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, settings_full, settings, Shape::full);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, settings_names, settings, Shape::names);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, settings_longNames, settings, Shape::longNames);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, settings_bytes, settings, Shape::bytes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, mappingLayout_nodes, mappingLayout, Shape::nodes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, mappingLayout_full, mappingLayout, Shape::full);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, mappingLayout_names, mappingLayout, Shape::names);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, mappingLayout_longNames, mappingLayout, Shape::longNames);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, mappingLayout_bytes, mappingLayout, Shape::bytes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, table_nodes, table, Shape::nodes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, table_full, table, Shape::full);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, table_names, table, Shape::names);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, table_longNames, table, Shape::longNames);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, table_bytes, table, Shape::bytes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, library_nodes, library, Shape::nodes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, library_full, library, Shape::full);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, library_names, library, Shape::names);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, library_longNames, library, Shape::longNames);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, library_bytes, library, Shape::bytes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, collection_nodes, collection, Shape::nodes);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, collection_full, collection, Shape::full);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, collection_names, collection, Shape::names);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, collection_longNames, collection, Shape::longNames);
ZEN_AT_LIMITS (BM_TreeFileAtLimits, collection_bytes, collection, Shape::bytes);
