#pragma once

// Writers of the old products' preset containers, built byte by byte from the container
// layouts: VST program and bank files, Audio Unit preset property lists, ".pst" program
// files, ".tfx" settings files, and the second version's compressed patch XML inside them.
// We have no files of the earlier versions, so the tests, the fuzzer's seed corpus and
// manual checks all start from these. Every field has a good default; a test changes the
// one field whose fault it wants to show.
//
// Header-only; needs juce_core (zlib and base64 are done with the framework).

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tessel::legacyfixtures
{
    using Bytes = std::vector<std::uint8_t>;

    inline void putBigEndian32 (Bytes& out, std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back (std::uint8_t (v >> shift));
    }

    inline void putLittleEndian32 (Bytes& out, std::uint32_t v)
    {
        for (int shift = 0; shift <= 24; shift += 8)
            out.push_back (std::uint8_t (v >> shift));
    }

    inline void putLittleEndian16 (Bytes& out, std::uint16_t v)
    {
        out.push_back (std::uint8_t (v));
        out.push_back (std::uint8_t (v >> 8));
    }

    // Four bytes exactly as written (a code such as "CcnK").
    inline void putCode (Bytes& out, const std::string& code)
    {
        for (std::size_t i = 0; i < 4; ++i)
            out.push_back (i < code.size() ? std::uint8_t (code[i]) : std::uint8_t (' '));
    }

    inline std::uint32_t codeValue (const std::string& code)
    {
        Bytes b;
        putCode (b, code);
        return (std::uint32_t (b[0]) << 24) | (std::uint32_t (b[1]) << 16) | (std::uint32_t (b[2]) << 8) | b[3];
    }

    inline std::uint32_t floatBits (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, 4);
        return bits;
    }

    // A name field of n bytes, zero-padded (and cut when longer).
    inline void putName (Bytes& out, const std::string& name, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back (i < name.size() ? std::uint8_t (name[i]) : 0);
    }

    inline void append (Bytes& out, const Bytes& more) { out.insert (out.end(), more.begin(), more.end()); }

    inline Bytes truncated (Bytes bytes, std::size_t n)
    {
        bytes.resize (std::min (n, bytes.size()));
        return bytes;
    }

    // ---------------------------------------------------------------- second-version XML

    struct PatchXml
    {
        std::string version = "2.3.609";   // empty: no "version" attribute
        std::string name = "Fixture Patch"; // empty: no "name" attribute
        std::vector<std::pair<std::string, std::string>> parameters { { "FilterFreq", "1200.0" }, { "OscMix", "50" } };
        std::string chords;                // XML of a "chords" element placed inside "patch", or empty
    };

    // An attribute value with the five markup characters escaped.
    inline std::string escaped (const std::string& text)
    {
        std::string out;
        for (char c : text)
        {
            switch (c)
            {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&apos;"; break;
                default: out += c; break;
            }
        }
        return out;
    }

    inline std::string patchXmlText (const PatchXml& p)
    {
        std::string xml = "<?xml version=\"1.0\" ?>\n<zentrova";
        if (! p.version.empty())
            xml += " version=\"" + escaped (p.version) + "\"";
        xml += ">\n  <patch";
        if (! p.name.empty())
            xml += " name=\"" + escaped (p.name) + "\"";
        xml += ">\n";
        for (const auto& [identifier, value] : p.parameters)
            xml += "    <parameter name=\"" + escaped (identifier) + "\" value=\"" + escaped (value) + "\" />\n";
        xml += p.chords;
        xml += "  </patch>\n</zentrova>\n";
        return xml;
    }

    // A whole second-version patch: every one of the old product's 155 parameters with a
    // text as it stored them (a warm poly pad: sawtooth and the first user wave, a soft
    // filter, chorus and delay on, velocity on the cutoff). Tests change single entries.
    inline PatchXml fullVersion2Patch()
    {
        PatchXml p;
        p.version = "2.3.612";
        p.name = "Old Warm Pad";
        p.parameters = {
            { "FilterType", "Low Pass" }, { "FilterQ", "0.25" }, { "FilterFreq", "2400" }, { "FilterSep", "0.0" },
            { "FilterDrive", "10" }, { "KbdPitchToFilter", "0.5" }, { "EnvToFilter", "40" }, { "FilterEnvSource", "Env 2" },
            { "Volume", "-6.0" }, { "Osc1Waveform", "Sawtooth" }, { "Osc2Waveform", "User Wave 1" }, { "Osc2Octave", "0" },
            { "Osc2Transpose", "0" }, { "Osc2Detune", "7" }, { "PulseWidth1", "50" }, { "PulseWidth2", "60" },
            { "MasterOctave", "0" }, { "Triggering", "Single" }, { "Tempo", "120.00f" }, { "GateTime", "100" },
            { "Function", "Poly 8" }, { "KbdVelToAttack", "1.00" }, { "KbdVelToRelease", "1.00" }, { "KbdVelToDrive", "0" },
            { "KbdVelToFilter", "20" }, { "AmpAttack", "0.0050" }, { "AmpDecay", "0.8000" }, { "AmpSustain", "80.0" },
            { "AmpRelease", "0.4000" }, { "FilterAttack", "0.0100" }, { "FilterDecay", "1.2000" }, { "FilterSustain", "30" },
            { "FilterRelease", "0.5000" }, { "FilterDelay", "0.000" }, { "Arpeggio", "Off" }, { "ArpeggioOctDir", "Up" },
            { "ArpeggioOctM1", "Off" }, { "ArpeggioOctP1", "Off" }, { "ArpeggioOctP2", "Off" }, { "ArpeggioOrder", "Pitch" },
            { "KeyboardHold", "Off" }, { "ChordMemory", "Off" }, { "TempoExternal", "Internal" }, { "ChorusLevel", "30" },
            { "ChorusMode", "2" }, { "DelayLevel", "50" }, { "DelayTempo", "120" }, { "EffectActive", "On" },
            { "OscMix", "40" }, { "NoiseMix", "5" }, { "RingModulation", "Off" }, { "ModToPitch", "0.50" },
            { "PitchController", "Mod Wheel" }, { "ModToFilter", "20" }, { "FilterController", "Mod Wheel" }, { "BendAmount", "2" },
            { "GlideType", "Norm" }, { "GlideTime", "0.10" }, { "LFO1Waveform", "Triangle" }, { "LFO1Rate", "5.000f" },
            { "LFO1Intro", "0.50" }, { "LFO1Sync", "Free" }, { "LFO2Waveform", "Sawtooth" }, { "LFO2Rate", "4i" },
            { "LFO2Intro", "0.00" }, { "LFO2Sync", "Midi-RT" }, { "LFOtoPitch", "0.10" }, { "LFOtoPitchSource", "0" },
            { "AuxModLfoMix", "100" }, { "LFOtoFilter", "0.0" }, { "LFOtoFilterSource", "100" }, { "PitchModSum", "No Sum" },
            { "AuxModAmount", "0" }, { "AuxModEnvelope", "0" }, { "AuxModEnvSource", "Env 1" }, { "AuxModSum", "No Sum" },
            { "AuxModWheel", "0" }, { "AuxController", "Aftertouch" }, { "AuxModDestination", "Off" }, { "FiltEnvToPitch", "0.00" },
            { "PitchEnvSource", "Env 2" }, { "ChorusRate", "0.60" }, { "ChorusDepth", "1.20" }, { "DelayMixLeft", "60" },
            { "DelayMixRight", "40" }, { "DelayFeedbackLeft", "35" }, { "DelayFeedbackRight", "35" }, { "DelayLengthLeft", "3" },
            { "DelayLengthRight", "4" }, { "DelayHighpass", "120" }, { "DelayLowpass", "8.00" }, { "DelayUnits", "4" },
            { "DelayDucking", "0" }, { "DelayFeedbackMode", "Crossed" }, { "UnisonMode", "Off" }, { "UnisonDetune", "10" },
            { "UnisonSpread", "50" }, { "Controller1Amount", "30" }, { "Controller1Source", "Velocity" },
            { "Controller1Dest", "Filter Freq" }, { "Controller2Amount", "0" }, { "Controller2Source", "Aftertouch" },
            { "Controller2Dest", "Drive" }, { "NoiseType", "White" }, { "GlideSpread", "Off" }, { "PanMode", "1" },
            { "PanSpread", "0" },
        };

        // Wave 1 a bright saw-like series (1/h), wave 2 odd harmonics only.
        for (int w = 1; w <= 2; ++w)
        {
            for (int h = 1; h <= 24; ++h)
            {
                char identifier[16];
                if (h == 1)
                    std::snprintf (identifier, sizeof (identifier), "W%dFund", w);
                else
                    std::snprintf (identifier, sizeof (identifier), "W%dHr%02d", w, h);
                const int level = w == 1 ? 255 / h : (h % 2 == 1 ? 255 / h : 0);
                p.parameters.emplace_back (identifier, std::to_string (level));
            }
        }
        return p;
    }

    // Replaces the text of one parameter of a patch (or adds it); an empty text removes it.
    inline PatchXml withParameter (PatchXml p, const std::string& identifier, const std::string& value)
    {
        auto& list = p.parameters;
        list.erase (std::remove_if (list.begin(), list.end(), [&] (const auto& e) { return e.first == identifier; }), list.end());
        if (! value.empty())
            list.emplace_back (identifier, value);
        return p;
    }

    // A zlib stream (RFC 1950) of the text.
    inline Bytes zlibCompressed (const std::string& text)
    {
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream zipper (compressed, 9);
            zipper.write (text.data(), text.size());
        }
        const auto* data = static_cast<const std::uint8_t*> (compressed.getData());
        return Bytes (data, data + compressed.getDataSize());
    }

    inline Bytes compressedPatch (const PatchXml& p = {}) { return zlibCompressed (patchXmlText (p)); }

    // ---------------------------------------------------------------- VST program and bank files

    struct VstHeader
    {
        std::string chunkMagic = "CcnK";
        std::string fxMagic;
        std::string fxID;
        std::uint32_t version = 1;
        std::uint32_t fxVersion = 1;
        std::uint32_t count = 0;   // parameters of a program, programs of a bank
    };

    inline void putVstHeader (Bytes& out, const VstHeader& h, std::size_t fileSize)
    {
        putCode (out, h.chunkMagic);
        putBigEndian32 (out, std::uint32_t (fileSize >= 8 ? fileSize - 8 : 0));
        putCode (out, h.fxMagic);
        putBigEndian32 (out, h.version);
        putCode (out, h.fxID);
        putBigEndian32 (out, h.fxVersion);
        putBigEndian32 (out, h.count);
    }

    struct OpaqueChunkFile
    {
        VstHeader header;
        Bytes chunk;
        bool declareChunkSize = true;     // false: use declaredChunkSize instead of the chunk's size
        std::uint32_t declaredChunkSize = 0;
    };

    // ".fxp" with an opaque chunk: header, 28-byte name, chunk size, chunk (from byte 60).
    inline Bytes fxpWithChunk (OpaqueChunkFile f)
    {
        if (f.header.fxMagic.empty()) f.header.fxMagic = "FPCh";
        if (f.header.fxID.empty()) f.header.fxID = "Zen2";
        Bytes out;
        putVstHeader (out, f.header, 60 + f.chunk.size());
        putName (out, "Fixture", 28);
        putBigEndian32 (out, f.declareChunkSize ? std::uint32_t (f.chunk.size()) : f.declaredChunkSize);
        append (out, f.chunk);
        return out;
    }

    // ".fxb" with an opaque chunk: header, 128 reserved bytes, chunk size, chunk (from byte 160).
    inline Bytes fxbWithChunk (OpaqueChunkFile f)
    {
        if (f.header.fxMagic.empty()) f.header.fxMagic = "FBCh";
        if (f.header.fxID.empty()) f.header.fxID = "Zen2";
        Bytes out;
        putVstHeader (out, f.header, 160 + f.chunk.size());
        putName (out, {}, 128);
        putBigEndian32 (out, f.declareChunkSize ? std::uint32_t (f.chunk.size()) : f.declaredChunkSize);
        append (out, f.chunk);
        return out;
    }

    // One first-version program: a name and 120 values.
    struct Version1Program
    {
        std::string name = "V1 Program";
        std::array<float, 120> values {};

        static Version1Program numbered (int k)
        {
            Version1Program p;
            p.name = "Prog " + std::to_string (k);
            for (int i = 0; i < 120; ++i)
                p.values[std::size_t (i)] = float ((i + k) % 100) / 100.0f;
            return p;
        }
    };

    // ".fxp" of one first-version program: header, name, 120 big-endian floats.
    inline Bytes fxpVersion1 (const Version1Program& p, VstHeader h = {})
    {
        if (h.fxMagic.empty()) h.fxMagic = "FxCk";
        if (h.fxID.empty()) h.fxID = "ZenO";
        if (h.count == 0) h.count = 120;
        Bytes out;
        putVstHeader (out, h, 56 + 480);
        putName (out, p.name, 28);
        for (float v : p.values)
            putBigEndian32 (out, floatBits (v));
        return out;
    }

    // ".fxb" of 36 first-version programs; programHeader applies to every program.
    inline Bytes fxbVersion1 (const std::vector<Version1Program>& programs, VstHeader h = {}, VstHeader programHeader = {})
    {
        if (h.fxMagic.empty()) h.fxMagic = "FxBk";
        if (h.fxID.empty()) h.fxID = "ZenO";
        if (h.count == 0) h.count = std::uint32_t (programs.size());
        Bytes out;
        putVstHeader (out, h, 156 + programs.size() * 536);
        putName (out, {}, 128);
        for (const auto& p : programs)
            append (out, fxpVersion1 (p, programHeader));
        return out;
    }

    inline std::vector<Version1Program> version1Bank (int count = 36)
    {
        std::vector<Version1Program> programs;
        for (int k = 0; k < count; ++k)
            programs.push_back (Version1Program::numbered (k));
        return programs;
    }

    // ---------------------------------------------------------------- Audio Unit presets

    inline std::string base64 (const Bytes& data, int lineLength = 0, const std::string& lineBreak = "\n\t")
    {
        const auto encoded = juce::Base64::toBase64 (data.data(), data.size()).toStdString();
        if (lineLength <= 0)
            return encoded;

        std::string text;
        for (std::size_t i = 0; i < encoded.size(); i += std::size_t (lineLength))
        {
            if (i > 0)
                text += lineBreak;
            text += encoded.substr (i, std::size_t (lineLength));
        }
        return text;
    }

    // One key of the top-level dictionary and its value element.
    struct PlistEntry
    {
        std::string key;
        std::string element;   // "integer", "data", "string", ...; empty: no value element
        std::string text;
    };

    inline PlistEntry plistInteger (const std::string& key, const std::string& code)
    {
        return { key, "integer", std::to_string (codeValue (code)) };
    }

    // The order the old products wrote: data first, then the three identity keys.
    inline std::vector<PlistEntry> auPresetEntries (const std::string& dataBase64, const std::string& subtype = "zen2",
                                                    const std::string& type = "aumu", const std::string& manufacturer = "VST ")
    {
        return { { "data", "data", dataBase64 },
                 plistInteger ("manufacturer", manufacturer),
                 { "name", "string", "Fixture" },
                 plistInteger ("subtype", subtype),
                 plistInteger ("type", type),
                 { "version", "integer", "0" } };
    }

    inline std::string auPresetText (const std::vector<PlistEntry>& entries)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& e : entries)
        {
            xml += "\t<key>" + e.key + "</key>\n";
            if (! e.element.empty())
                xml += "\t<" + e.element + ">" + e.text + "</" + e.element + ">\n";
        }
        xml += "</dict>\n</plist>\n";
        return xml;
    }

    inline Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }

    // The first version's Audio Unit payload: 36 records of a zero-ended name in 64 bytes
    // and 120 big-endian floats.
    inline Bytes version1AuPayload (const std::vector<Version1Program>& programs)
    {
        Bytes out;
        for (const auto& p : programs)
        {
            putName (out, p.name, 64);
            for (float v : p.values)
                putBigEndian32 (out, floatBits (v));
        }
        return out;
    }

    // ---------------------------------------------------------------- ".pst" program files

    struct PstFile
    {
        bool bigEndian = false;
        std::string identifier = "ZenO";   // four bytes as they stand in the file
        std::string magic;                 // empty: "fEvN" (little-endian) or "NvEf" (big-endian)
        std::uint32_t size = 508;
        Version1Program program;
    };

    inline Bytes pst (const PstFile& f)
    {
        auto put32 = [&f] (Bytes& out, std::uint32_t v) { f.bigEndian ? putBigEndian32 (out, v) : putLittleEndian32 (out, v); };
        Bytes out;
        put32 (out, f.size);
        putLittleEndian16 (out, 1);
        putLittleEndian16 (out, 0);
        put32 (out, 0);
        put32 (out, 0);
        putCode (out, f.magic.empty() ? (f.bigEndian ? "NvEf" : "fEvN") : f.magic);
        putCode (out, f.identifier);
        for (float v : f.program.values)
            put32 (out, floatBits (v));
        putName (out, f.program.name, 28);
        return out;
    }

    // ---------------------------------------------------------------- ".tfx" settings files

    struct TfxChunk
    {
        std::string chunkTag = "GMed";
        std::string product = "Zen2";
        std::string section = "All ";
        Bytes payload;
        std::uint32_t sizeOverride = 0;   // non-zero: this total size in the header instead of the real one
    };

    inline Bytes tfx (const std::vector<TfxChunk>& chunks)
    {
        Bytes out;
        for (const auto& c : chunks)
        {
            putBigEndian32 (out, c.sizeOverride != 0 ? c.sizeOverride : std::uint32_t (56 + c.payload.size()));
            putBigEndian32 (out, 0);
            putCode (out, c.chunkTag);
            putCode (out, c.product);
            putBigEndian32 (out, 0);
            putCode (out, c.section);
            putName (out, {}, 32);
            append (out, c.payload);
        }
        return out;
    }

    // ---------------------------------------------------------------- files

    inline bool writeFile (const juce::File& file, const Bytes& bytes)
    {
        file.getParentDirectory().createDirectory();
        return file.replaceWithData (bytes.data(), bytes.size());
    }
}

namespace tessel::legacyfixtures
{
    // Inputs of the legacy fuzzer: the first byte (modulo 6) picks what the rest is.
    enum FuzzInputKind : std::uint8_t
    {
        fuzzFxp = 0,
        fuzzFxb = 1,
        fuzzAuPreset = 2,
        fuzzPst = 3,
        fuzzTfx = 4,
        fuzzPatchXmlText = 5,   // decoded second-version XML text
        numFuzzInputKinds = 6,
    };
}
