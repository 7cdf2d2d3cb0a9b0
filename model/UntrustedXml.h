#pragma once

// XML that comes from outside (patch files, host state blocks, the standalone program's
// settings file, old products' files) is read through here.
//
// Both parsers the product links have faults that hostile text reaches: the framework's
// reader recurses once per nesting level (a few hundred kilobytes of "<a><a>..." exhaust
// the stack), expands the entities a document type declaration defines without limit
// (one self-referencing entity recurses until the stack is gone), re-parses the name of
// an unknown entity as markup, hangs on a processing instruction inside an element and
// reads past the end of text that is not valid UTF-8; TinyXML recurses the same way.
//
// So every outside text is first walked by one small scanner of our own, in constant
// stack, that accepts only the plain shape our files and the old products' files have:
// elements nested at most maxXmlNestingDepth deep, quoted attribute values, comments and
// CDATA sections, processing instructions where the parser takes them, entity references
// that are names or character numbers, and at most one document type declaration before
// the root element, without an internal subset. That declaration is blanked out before a
// parser sees the text, so no parser ever reads a declared entity. Anything else is
// refused with a reason.
//
// The framework's reader is also quadratic in the references of one attribute value (see
// model/XmlTreeReader.h), so the accepted text becomes the framework's element tree
// through a reader of our own that is linear in the text; only old products' files go on
// to TinyXML, within the smaller bounds of the legacy readers.
//
// The same walk bounds what the text costs once parsed, by the kind of file it is
// (XmlLimits): its bytes, its nodes, the attributes of one element (each later step keeps
// them in a list searched from the start, so one element's cost grows with the square of
// their number), and its distinct element and attribute names and their length (each
// becomes an identifier in the framework's sorted pool of strings, one insertion each,
// which compares it with the names already there).

#include "model/DistinctNames.h"
#include "model/XmlTreeReader.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace tessel
{
    // Far deeper than any file the product or the old products write (under ten levels).
    constexpr int maxXmlNestingDepth = 64;

    // No bound on the number of nodes, for text whose size alone bounds its cost.
    constexpr size_t unlimitedXmlNodes = std::numeric_limits<size_t>::max();

    // What one kind of outside XML may hold. Each kind's numbers are its largest honest
    // text with wide room above it.
    struct XmlLimits
    {
        juce::int64 maxBytes;            // the text
        size_t maxNodes;                 // elements, attributes, CDATA sections and runs of text
        size_t maxAttributesPerElement;
        size_t maxNames;                 // distinct element and attribute names in the whole text
        size_t maxNameBytes;             // an element's or attribute's name
    };

    // No bounds beyond the shape: for text whose own small size bounds its cost.
    inline constexpr XmlLimits unlimitedXml { std::numeric_limits<juce::int64>::max(), unlimitedXmlNodes,
                                              unlimitedXmlNodes, unlimitedNames, unlimitedXmlNodes };

    struct CheckedXmlText
    {
        std::string text;     // what a parser may read: the input, its document type blanked
        juce::String error;   // empty when the text was accepted

        bool wasAccepted() const { return error.isEmpty(); }
    };

    // Processing instructions after the XML declaration hang the framework's reader and are
    // refused for it; TinyXML steps over them, and old products' files may hold them.
    enum class XmlInstructions { refuse, accept };

    // Checks outside XML text (UTF-8 already validated by the caller) before any parser
    // sees it. Runs in constant stack and linear time. A parsed node (an element, an
    // attribute, a CDATA section, a run of text that is not only white space) costs a
    // parser far more memory and time than the few bytes it can be written in, so a
    // format whose files have a largest honest shape refuses text beyond its limits (the
    // bytes are the caller's to check), before anything is parsed.
    CheckedXmlText checkUntrustedXmlText (std::string_view text,
                                          XmlInstructions instructions = XmlInstructions::refuse,
                                          const XmlLimits& limits = unlimitedXml);

    // Parses text of `numBytes` bytes (no terminator needed; it ends at a zero byte) into
    // the framework's element tree, in time linear in its size (model/XmlTreeReader.h);
    // nullptr, with a reason when asked, for text beyond the limits, not valid UTF-8 or
    // refused by the check above, and when `shouldStop` answers true during the read.
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes, const XmlLimits& limits,
                                                         juce::String* failureReason = nullptr,
                                                         const XmlReadStop& shouldStop = {});

    // Why parseUntrustedXml refuses the text before it reads its tree (its size up to its
    // first zero, its encoding, its shape, the limits), or an empty text when it does not:
    // for a writer, which writes only what its reader takes. Text of the framework's XML
    // writer has none of the faults the read itself refuses.
    juce::String untrustedXmlRefusal (const char* text, size_t numBytes, const XmlLimits& limits);

    // Reads and parses a regular file of at most limits.maxBytes (see
    // platform/RegularFileReader.h) within the limits; nullptr, with a reason when asked,
    // for anything else or text that is refused.
    std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, const XmlLimits& limits,
                                                             juce::String* failureReason = nullptr,
                                                             const XmlReadStop& shouldStop = {});
}
