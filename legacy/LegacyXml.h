#pragma once

// Reading a second-version patch: its payload is XML text compressed as a zlib stream,
//
//   <zentrova version="2.3.608M">
//     <patch name="...">
//       <parameter name="FilterFreq" value="1200.0"/> ...
//       <chords .../>
//     </patch>
//   </zentrova>
//
// The "zentrova" element becomes a value tree (attributes as text properties, children in
// document order). With mapping, every old parameter value is rewritten as a position
// 0..1 on the old parameter's range, after the corrections that older format versions
// need, and the "chords" child moves up to the root. Everything happens in memory.
//
// Every failure (a payload that is not zlib, XML the parser refuses, no "zentrova"
// element) gives an invalid tree; callers treat that as a file that does not convert.
// Thread: any; the old parameter set is only read.

#include "legacy/PatchDataBuffer.h"
#include "legacy/version2/ZentrovaState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <string_view>

namespace tessel::legacy
{
    // The format versions from which the old products stopped needing a correction:
    // a patch whose format version is below the threshold gets the correction.
    namespace FormatThreshold
    {
        enum : int
        {
            controller1AmountScale = 392, // "Controller1Amount" was stored 100 times too large
            glideSpreadNumber = 374,      // "GlideSpread" was a number, not a choice
            lfoSourceTexts = 290,         // the LFO source mixes were "1", "1+2", "2"
            unisonLetters = 609,          // "UnisonMode" spoke of "Poly A" and "Poly B"
            auxAmountRange = 285,         // the auxiliary amounts covered a fourteenth of today's range
        };
    }

    // The format version number of a "version" text: the text after its last "." (all of
    // it without one), one trailing "M" removed, read as a decimal integer from its
    // leading digits; 0 when there are none. "2.1.392" gives 392, "1.0.285M" 285.
    int legacyFormatVersion (std::string_view versionText);

    // Reads a legacy patch file; only second-version patches (payload code 3) give a tree.
    juce::ValueTree readLegacyPatch (const Version2::ZentrovaState& oldParameters, const juce::File& file, bool mapValues);

    // Decodes a second-version payload and reads it.
    juce::ValueTree parseLegacyXml (const Version2::ZentrovaState& oldParameters, const PatchDataBuffer& buffer, bool mapValues);

    // Reads the decoded XML text of a second-version patch.
    juce::ValueTree parseLegacyXmlText (const Version2::ZentrovaState& oldParameters, const std::string& text, bool mapValues);

    // Rewrites the "parameter" values of the tree's "patch" child as positions and moves
    // "chords" to the root (in place); returns the root.
    juce::ValueTree mapLegacyParameters (const Version2::ZentrovaState& oldParameters, juce::ValueTree root, int formatVersion);
}
