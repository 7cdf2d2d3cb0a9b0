#pragma once

// The host state block: the framework's binary XML block that hosts keep in their
// projects.
//
//   offset 0   4 bytes   magic "VC2!" (0x21324356 little-endian)
//   offset 4   4 bytes   text length, little-endian: block size - 9
//   offset 8   length    the XML text of the "STATE" tree, UTF-8, on one line
//   then       1 byte    zero
//
// The block comes from outside (a project file, another program), so it is checked
// before anything is read from it: at least 9 bytes, the magic, a length above 0 and
// below 2^31, UTF-8 text. A length that runs past the block is cut to the bytes present;
// the text ends at its zero, also when the length counts it.
// Its text is read within the limits its caller gives (the bytes, nodes, attributes of one
// element and names of what a host state can hold), so a project cannot make the host
// parse more than the largest honest state. Message thread.

#include "model/UntrustedXml.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tessel::settings
{
    constexpr juce::uint32 hostStateMagic = 0x21324356;

    // The parsed root element, or nothing when the block fails a check, its text is beyond
    // the limits or is not XML. The root's tag is not checked here.
    std::unique_ptr<juce::XmlElement> readHostStateBlock (const void* data, int sizeInBytes, const XmlLimits& limits);

    // Writes the element as a block: the XML declaration and the element on one line. A
    // block the reader would refuse with the same limits is not written: the destination is
    // left empty and the result is false (a host that keeps it restores nothing, as it would
    // from a block refused when the project is opened).
    bool writeHostStateBlock (const juce::XmlElement& root, juce::MemoryBlock& destination, const XmlLimits& limits);
}
