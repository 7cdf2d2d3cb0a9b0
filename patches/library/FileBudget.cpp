#include "patches/library/FileBudget.h"

#include <algorithm>
#include <cstdio>

namespace tessel::upb
{
namespace
{
    // Counts what the framework's tree writer would store, storing nothing.
    class ByteCounter : public juce::OutputStream
    {
    public:
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return count; }
        bool write (const void*, size_t numBytes) override
        {
            count += static_cast<juce::int64> (numBytes);
            return true;
        }
        bool writeRepeatedByte (juce::uint8, size_t numBytes) override
        {
            count += static_cast<juce::int64> (numBytes);
            return true;
        }

        juce::int64 count = 0;
    };

    juce::int64 storedBytes (const juce::ValueTree& tree)
    {
        ByteCounter counter;
        tree.writeToStream (counter);
        return counter.count;
    }

    // Room on the root for properties set after it was counted (a library's folder
    // summary: three numbers, or the mark of an incomplete library; and the number of the
    // last act it holds): two properties of up to this many bytes in all.
    constexpr int rootPropertiesKept = 2;
    constexpr juce::int64 rootPropertyRoom = 256;
    // The root's count of children takes up to five bytes where an empty root has one.
    constexpr juce::int64 childCountRoom = 4;
    // And names for those properties.
    constexpr size_t rootNameRoom = 8;

    struct Totals
    {
        juce::int64 nodes = 0, properties = 0;
        FileBudget::NameSet names;   // the distinct types and property names
    };

    const void* nameKey (const juce::Identifier& name)
    {
        return name.getCharPointer().getAddress();
    }

    // Checks one tree at a depth and counts it with its children. A property's value is
    // read one level below its tree, so a tree with properties must sit above the deepest
    // level (the reader's rule).
    juce::String checkTree (const juce::ValueTree& tree, int depth, const TreeLimits& limits, Totals& totals)
    {
        // Every tree of a file passes here, so the texts are made only for a refusal.
        const auto maxNameBytes = std::min (limits.maxNameBytes, limits.maxStringBytes);
        const auto tooLong = [&limits] (size_t numBytes) { return numBytes > static_cast<size_t> (limits.maxStringBytes); };
        const auto nameTooLong = [maxNameBytes] (const juce::Identifier& name)
        {
            return name.toString().getNumBytesAsUTF8() > static_cast<size_t> (maxNameBytes);
        };
        const auto limitText = [&limits] { return juce::String (limits.maxStringBytes) + " bytes"; };
        const auto nameLimitText = [maxNameBytes] { return juce::String (maxNameBytes) + " bytes"; };
        const auto where = [&tree, depth]
        {
            return depth > 1 ? " in its \"" + tree.getType().toString().substring (0, 64) + "\"" : juce::String();
        };

        if (depth > limits.maxDepth || (tree.getNumProperties() > 0 && depth + 1 > limits.maxDepth))
            return "it nests trees deeper than " + juce::String (limits.maxDepth) + " levels";
        if (tree.getNumProperties() > limits.maxPropertiesPerNode)
            return juce::String (tree.getNumProperties()) + " properties" + where() + " are more than the "
                 + juce::String (limits.maxPropertiesPerNode) + " a tree may hold";
        if (nameTooLong (tree.getType()))
            return "a tree's type is longer than " + nameLimitText();
        totals.names.insert (nameKey (tree.getType()));

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree[name];
            const auto named = [&name, &where] { return "\"" + name.toString().substring (0, 64) + "\"" + where(); };
            if (nameTooLong (name))
                return "a property name is longer than " + nameLimitText();
            totals.names.insert (nameKey (name));

            if (value.isString())
            {
                if (tooLong (value.toString().getNumBytesAsUTF8()))
                    return "its " + named() + " is longer than " + limitText();
            }
            else if (const auto* block = value.getBinaryData())
            {
                if (tooLong (block->getSize()))
                    return "its " + named() + " is longer than " + limitText();
            }
            else if (! (value.isVoid() || value.isBool() || value.isInt() || value.isInt64() || value.isDouble()))
            {
                return "its " + named() + " is not a text or a number";
            }
        }

        totals.nodes += 1;
        totals.properties += tree.getNumProperties();
        if (totals.nodes > limits.maxNodes || totals.properties > limits.maxProperties)
            return "it holds more than a whole file may";
        if (totals.names.size() + rootNameRoom > static_cast<size_t> (limits.maxNames))
            return "it uses more distinct names than a whole file may";

        for (const auto& child : tree)
            if (auto problem = checkTree (child, depth + 1, limits, totals); problem.isNotEmpty())
                return problem;
        return {};
    }
}

juce::String storedTreeProblem (const juce::ValueTree& tree, const TreeLimits& limits)
{
    if (! tree.isValid())
        return "it is no tree";
    Totals totals;
    return checkTree (tree, 1, limits, totals);
}

FileBudget::FileBudget (const juce::ValueTree& root, const TreeLimits& treeLimits)
    : limits (treeLimits)
{
    // The room for the root's own properties holds those it has already: a scan counts
    // its library before the folder summary is set on it, a write after, and both must
    // come to the same totals, or the scan lists an entry that no write keeps.
    juce::ValueTree header (root.getType());
    header.copyPropertiesFrom (root, nullptr);
    const auto bare = storedBytes (juce::ValueTree (root.getType()));
    properties = juce::jmax (header.getNumProperties(), rootPropertiesKept);
    bytes = bare + juce::jmax (storedBytes (header) - bare, rootPropertyRoom) + childCountRoom;
    names.insert (nameKey (header.getType()));
    for (int i = 0; i < header.getNumProperties(); ++i)
        names.insert (nameKey (header.getPropertyName (i)));
    nameRoom = static_cast<size_t> (juce::jmax (0, static_cast<int> (rootNameRoom) - header.getNumProperties()));
}

FileBudget::Verdict FileBudget::admit (const juce::ValueTree& child, juce::String& problem)
{
    Totals totals;
    problem = child.isValid() ? checkTree (child, 1, limits, totals) : juce::String ("it is no tree");
    if (problem.isNotEmpty())
        return Verdict::refused;

    size_t newNames = 0;
    for (const auto* name : totals.names)
        newNames += names.count (name) == 0 ? 1 : 0;

    const auto childBytes = storedBytes (child);
    if (nodes + totals.nodes > limits.maxNodes || properties + totals.properties > limits.maxProperties
        || bytes + childBytes > limits.maxBytes
        || names.size() + newNames + nameRoom > static_cast<size_t> (limits.maxNames))
        return Verdict::full;

    nodes += totals.nodes;
    properties += totals.properties;
    bytes += childBytes;
    names.insert (totals.names.begin(), totals.names.end());
    return Verdict::fits;
}

void LeftOutReport::note (FileBudget::Verdict verdict, const juce::String& path, const juce::String& problem)
{
    if (verdict == FileBudget::Verdict::refused)
        std::fprintf (stderr, "Zentrova3: the %s leaves out %s: %s.\n", what.toRawUTF8(), path.toRawUTF8(),
                      problem.toRawUTF8());
    else if (verdict == FileBudget::Verdict::full && numFull++ == 0)
        firstFull = path;
}

void LeftOutReport::finish()
{
    if (numFull > 0)
        std::fprintf (stderr, "Zentrova3: the %s is full; %d more patch file(s) were left out, the first being %s.\n",
                      what.toRawUTF8(), numFull, firstFull.toRawUTF8());
    numFull = 0;
    firstFull = {};
}
}
