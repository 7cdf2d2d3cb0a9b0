// Reading patch text whose attribute values are made of references, beside the largest
// patch a user can make. Target: every read within 2 s of CPU, the largest at 18 MB,
// within the patch file's cap (Release build, quiet machine).
//
// The shapes, each a patch of five elements with one attribute value of n references
// (five bytes each) inserted after "<patch>", as a downloaded file could hold them:
//  - "amp":     "&amp;&amp;…"
//  - "decimal": "&#65;&#65;…" (how the framework's writer stores every character outside ASCII)
//  - "mixed":   "a&lt;a&lt;…" (text and references in turn)
// at 0.5, 3 and 18 MB, read as a patch file (the file read and parsed, then turned into a
// tree, as a load does) and as a host state (the same text in a host state block).
//
// "StoppedRead" is how long a read that is told to stop from its start takes to end: the
// longest a closing instance waits for its library scan (target: well under a second).
//
//   zen_micro_bench --benchmark_filter='References|Largest(File|HostState)Read|StoppedRead'

#include "model/settings/HostStateBlock.h"
#include "patches/patchfile/PatchFile.h"
#include "testkit/LargestPatch.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
enum class References { amp, decimal, mixed };

std::string referencesPatch (const char* root, References shape, double megabytes)
{
    const char* unit = shape == References::amp ? "&amp;" : shape == References::decimal ? "&#65;" : "a&lt;";
    const auto count = static_cast<size_t> (megabytes * 1024.0 * 1024.0 / 5.0);
    std::string value;
    value.reserve (count * 5);
    for (size_t k = 0; k < count; ++k)
        value += unit;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string (root) + "><x v=\"" + value
         + "\"/><metadata name=\"References\"/><parameter_data/><macro_data/></" + root + ">";
}

juce::MemoryBlock hostStateBlock (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (tessel::settings::hostStateMagic));
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void readFile (benchmark::State& state, const juce::File& file)
{
    bool read = false;
    for (auto _ : state)
    {
        const auto xml = tessel::upb::readPatchXml (file);
        read = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();
    }
    state.counters["read"] = read ? 1.0 : 0.0;
    state.counters["file MB"] = static_cast<double> (file.getSize()) / (1024.0 * 1024.0);
}

void readHostState (benchmark::State& state, const juce::MemoryBlock& block)
{
    bool read = false;
    for (auto _ : state)
    {
        const auto xml = tessel::settings::readHostStateBlock (block.getData(), static_cast<int> (block.getSize()),
                                                               tessel::upb::patchFileLimits);
        read = xml != nullptr && juce::ValueTree::fromXml (*xml).isValid();
    }
    state.counters["read"] = read ? 1.0 : 0.0;
    state.counters["block MB"] = static_cast<double> (block.getSize()) / (1024.0 * 1024.0);
}

juce::File temporaryFileWith (const std::string& text)
{
    const auto file = juce::File::createTempFile (".xml");
    file.replaceWithData (text.data(), text.size());
    return file;
}

void BM_ReferencesPatchFile (benchmark::State& state, References shape, double megabytes)
{
    const auto file = temporaryFileWith (referencesPatch ("patch", shape, megabytes));
    readFile (state, file);
    file.deleteFile();
}

void BM_ReferencesHostState (benchmark::State& state, References shape, double megabytes)
{
    readHostState (state, hostStateBlock (referencesPatch ("STATE", shape, megabytes)));
}

std::string largestPatchText (const char* root)
{
    juce::ValueTree base (root);
    base.appendChild (juce::ValueTree ("metadata").setProperty ("name", "Largest", nullptr), nullptr);
    base.appendChild (juce::ValueTree ("parameter_data"), nullptr);
    base.appendChild (juce::ValueTree ("macro_data"), nullptr);
    return tessel::upb::patchToXmlText (tessel::largestpatch::largestPatch (base)).toStdString();
}

void BM_LargestFileRead (benchmark::State& state)
{
    const auto file = temporaryFileWith (largestPatchText ("patch"));
    readFile (state, file);
    file.deleteFile();
}

void BM_LargestHostStateRead (benchmark::State& state)
{
    readHostState (state, hostStateBlock (largestPatchText ("STATE")));
}

void stoppedRead (benchmark::State& state, const std::string& text)
{
    const auto file = temporaryFileWith (text);
    bool stopped = false;
    for (auto _ : state)
        stopped = tessel::upb::readPatchXml (file, nullptr, [] { return true; }) == nullptr;
    state.counters["stopped"] = stopped ? 1.0 : 0.0;
    state.counters["file MB"] = static_cast<double> (file.getSize()) / (1024.0 * 1024.0);
    file.deleteFile();
}

void BM_StoppedRead (benchmark::State& state, bool largest)
{
    stoppedRead (state, largest ? largestPatchText ("patch") : referencesPatch ("patch", References::mixed, 18.0));
}
}

#define ZEN_REFERENCES(function, name, ...) \
    BENCHMARK_CAPTURE (function, name, __VA_ARGS__)->Unit (benchmark::kMillisecond)->Iterations (3)

ZEN_REFERENCES (BM_ReferencesPatchFile, amp_0.5MB, References::amp, 0.5);
ZEN_REFERENCES (BM_ReferencesPatchFile, amp_3MB, References::amp, 3.0);
ZEN_REFERENCES (BM_ReferencesPatchFile, amp_18MB, References::amp, 18.0);
ZEN_REFERENCES (BM_ReferencesPatchFile, decimal_0.5MB, References::decimal, 0.5);
ZEN_REFERENCES (BM_ReferencesPatchFile, decimal_3MB, References::decimal, 3.0);
ZEN_REFERENCES (BM_ReferencesPatchFile, decimal_18MB, References::decimal, 18.0);
ZEN_REFERENCES (BM_ReferencesPatchFile, mixed_0.5MB, References::mixed, 0.5);
ZEN_REFERENCES (BM_ReferencesPatchFile, mixed_3MB, References::mixed, 3.0);
ZEN_REFERENCES (BM_ReferencesPatchFile, mixed_18MB, References::mixed, 18.0);
ZEN_REFERENCES (BM_ReferencesHostState, amp_0.5MB, References::amp, 0.5);
ZEN_REFERENCES (BM_ReferencesHostState, amp_3MB, References::amp, 3.0);
ZEN_REFERENCES (BM_ReferencesHostState, amp_18MB, References::amp, 18.0);
BENCHMARK (BM_LargestFileRead)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_LargestHostStateRead)->Unit (benchmark::kMillisecond)->Iterations (3);
ZEN_REFERENCES (BM_StoppedRead, largest, true);
ZEN_REFERENCES (BM_StoppedRead, mixed_18MB, false);
