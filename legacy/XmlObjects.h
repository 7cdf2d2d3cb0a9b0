#pragma once

// A thin object layer over TinyXML for the legacy readers.
//
// The old products' files are walked with "this element must be here" steps: a missing
// child, sibling or element text is an error, raised as xml::Error and caught by the
// reader, which then treats the file as damaged. Attributes are the exception: a missing
// attribute reads as the empty text.
//
// TinyXML's default whitespace handling stays on (it is a process-wide setting that this
// code never changes): runs of white space in element text fold into single spaces and
// leading and trailing white space is dropped. That folding is what lets the multi-line
// base64 text of a property list decode whole.
//
// Every text is checked before TinyXML sees it, because hostile markup can crash or stall
// the parser: it parses nested elements recursively (a few kilobytes of "<a><a><a>..."
// exhaust the stack), and it checks each new attribute against all earlier ones of the
// element (a megabyte of attributes takes half a minute). The old products' files are a
// few tens of kilobytes with a few hundred elements and attributes, so these bounds are
// far above anything they hold:
//  - at most maxTextBytes of text;
//  - at most maxMarkupOpenings "<" that do not begin a closing tag: an upper bound of the
//    number of elements, and so of their depth, whatever the markup;
//  - at most maxEqualsSigns "=": an upper bound of the number of attributes;
//  - the shape every reader of outside XML accepts (model/UntrustedXml.h):
//    bounded nesting, no document type with definitions of its own.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;

namespace juce
{
    class ValueTree;
}

namespace tessel::legacy::xml
{
    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    constexpr std::size_t maxTextBytes = std::size_t (1) << 20;
    constexpr std::size_t maxMarkupOpenings = 2048;
    constexpr std::size_t maxEqualsSigns = 16384;

    // Whether a text stays within the three bounds above.
    bool withinParserBounds (std::string_view text) noexcept;

    // The text with every byte that is not part of a well-formed UTF-8 sequence taken as
    // Latin-1. TinyXML and the framework's string classes step over the bytes a UTF-8 lead
    // byte announces without looking at them, so malformed text makes them read past its
    // end; old patches may also hold names in a single-byte code page. Every text goes
    // through this before TinyXML parses it, and every name and text again before it
    // becomes a framework string (TinyXML's character references can make malformed UTF-8).
    std::string asValidUtf8 (std::string_view text);

    class Element
    {
    public:
        explicit Element (const TiXmlElement& element) noexcept : element (&element) {}

        std::string name() const;

        // The element's text (its first child, when that is text); Error when it has none.
        std::string text() const;

        // The attribute's value, or the empty text when the element has no such attribute.
        std::string attribute (const char* attributeName) const;

        // The first child element of that name; Error when there is none.
        Element firstChildElement (const char* childName) const;

        // The next sibling element (of any name, or of the given name); Error when there is none.
        Element nextSiblingElement() const;
        Element nextSiblingElement (const char* siblingName) const;

        // The element as a value tree: the element name as its type, attributes as text
        // properties, child elements as children in document order (text, comments and
        // declarations are left out). Names and texts are made valid UTF-8 on the way.
        juce::ValueTree toValueTree() const;

    private:
        const TiXmlElement* element;
    };

    class Document
    {
    public:
        Document();
        ~Document();

        // Parses the text; Error (with a text that begins "Error parsing xml.") when the
        // parser fails or the text is outside the parser bounds.
        void parse (const std::string& text);

        // As parse, after turning "\r\n" and lone "\r" into "\n" the way TinyXML does when
        // it loads a file.
        void parseFileText (std::string text);

        Element firstChildElement (const char* childName) const;

    private:
        std::unique_ptr<TiXmlDocument> document;
    };
}
