/*
 * Turns the text of an XML file into elements that can be walked step by step or copied into a
 * value tree. Parsing runs in a fixed order: size and markup counts on the raw bytes, repair to
 * valid UTF-8, the shared shape check, then TinyXML. The elements handed out are bare pointers
 * into the tree that the document owns, so they end with that document or with its next parse that
 * passes the checks.
 */
#include "legacy/XmlObjects.h"
#include "model/UntrustedXml.h"

#include <juce_data_structures/juce_data_structures.h>
#include <tinyxml.h>

#include <algorithm>

namespace tessel::legacy::xml
{
    bool withinParserBounds (std::string_view text) noexcept
    {
        // The length is tested first, so the loop below runs over at most 1 MiB.
        if (text.size() > maxTextBytes)
            return false;

        // Both counts err on the high side because nothing is parsed: comments, declarations and a
        // "<" as the last character count as openings, and an "=" in plain text counts as well.
        std::size_t openings = 0, equalsSigns = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '<' && (i + 1 >= text.size() || text[i + 1] != '/'))
                ++openings;
            else if (text[i] == '=')
                ++equalsSigns;
        }
        return openings <= maxMarkupOpenings && equalsSigns <= maxEqualsSigns;
    }

    std::string asValidUtf8 (std::string_view text)
    {
        std::string out;
        out.reserve (text.size());
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
        const std::size_t size = text.size();

        for (std::size_t i = 0; i < size;)
        {
            const unsigned char lead = bytes[i];
            // A length left at 0 marks a byte that cannot begin a sequence: 0x80 to 0xBF, 0xC0 and
            // 0xC1 (two-byte forms of plain ASCII) and 0xF5 upwards.
            std::size_t length = 0;
            unsigned char low = 0x80, high = 0xBF;   // range of the second byte

            if (lead < 0x80)
            {
                length = 1;
            }
            else if (lead >= 0xC2 && lead <= 0xDF)
            {
                length = 2;
            }
            else if (lead >= 0xE0 && lead <= 0xEF)
            {
                length = 3;
                low = lead == 0xE0 ? 0xA0 : low;    // no overlong forms
                high = lead == 0xED ? 0x9F : high;  // no surrogates
            }
            else if (lead >= 0xF0 && lead <= 0xF4)
            {
                length = 4;
                low = lead == 0xF0 ? 0x90 : low;    // no overlong forms
                high = lead == 0xF4 ? 0x8F : high;  // nothing above U+10FFFF
            }

            // The length test keeps bytes[i + k] inside the text when a sequence is cut off at the
            // end.
            bool wellFormed = length > 0 && i + length <= size;
            for (std::size_t k = 1; wellFormed && k < length; ++k)
            {
                const unsigned char c = bytes[i + k];
                wellFormed = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
            }

            if (wellFormed)
            {
                out.append (text.substr (i, length));
                i += length;
            }
            else
            {
                // One byte becomes the two-byte form of the same code point: 0xE9 gives 0xC3 0xA9.
                // Only this byte is consumed, so the bytes after it are judged on their own and a
                // valid character there survives.
                out += char (0xC0 | (lead >> 6));
                out += char (0x80 | (lead & 0x3F));
                ++i;
            }
        }
        return out;
    }

    namespace
    {
        juce::String frameworkText (const char* text)
        {
            const auto valid = asValidUtf8 (text != nullptr ? text : "");
            return juce::String::fromUTF8 (valid.data(), int (valid.size()));
        }
    }

    std::string Element::name() const
    {
        return element->ValueStr();
    }

    std::string Element::text() const
    {
        const char* text = element->GetText();
        if (text == nullptr)
            throw Error ("Text does not exist in the element \"" + name() + "\"");
        return text;
    }

    // An absent attribute and an empty one look the same to the caller.
    std::string Element::attribute (const char* attributeName) const
    {
        const char* value = element->Attribute (attributeName);
        return value != nullptr ? std::string (value) : std::string();
    }

    Element Element::firstChildElement (const char* childName) const
    {
        const TiXmlElement* child = element->FirstChildElement (childName);
        if (child == nullptr)
            throw Error ("Child element \"" + std::string (childName) + "\" does not exist in \"" + name() + "\"");
        return Element (*child);
    }

    Element Element::nextSiblingElement() const
    {
        const TiXmlElement* sibling = element->NextSiblingElement();
        if (sibling == nullptr)
            throw Error ("No element follows \"" + name() + "\"");
        return Element (*sibling);
    }

    // Siblings with other names in between are skipped.
    Element Element::nextSiblingElement (const char* siblingName) const
    {
        const TiXmlElement* sibling = element->NextSiblingElement (siblingName);
        if (sibling == nullptr)
            throw Error ("No element \"" + std::string (siblingName) + "\" follows \"" + name() + "\"");
        return Element (*sibling);
    }

    juce::ValueTree Element::toValueTree() const
    {
        const auto type = frameworkText (element->Value());
        // An Identifier must not be empty, so such an element gives an invalid tree, which the
        // level above leaves out.
        if (type.isEmpty())
            return {};

        juce::ValueTree tree { juce::Identifier (type) };
        for (auto* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        {
            const auto attributeName = frameworkText (a->Name());
            if (attributeName.isNotEmpty())
                tree.setProperty (juce::Identifier (attributeName), frameworkText (a->Value()), nullptr);
        }

        for (auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        {
            // One call per nesting level; the depth is bounded by the shape check that ran before
            // parsing.
            auto childTree = Element (*child).toValueTree();
            if (childTree.isValid())
                tree.appendChild (childTree, nullptr);
        }
        return tree;
    }

    // Starting with an empty document makes a lookup before any parse raise Error instead of
    // following a null pointer.
    Document::Document() : document (std::make_unique<TiXmlDocument>()) {}
    // Defined here because the header only declares TiXmlDocument, and unique_ptr needs the
    // complete type to delete it.
    Document::~Document() = default;

    void Document::parse (const std::string& text)
    {
        if (! withinParserBounds (text))
            throw Error ("Error parsing xml. The text is larger or holds more markup than a patch file can.");

        // TinyXML, too, steps over the bytes a UTF-8 lead byte announces, past the end of a
        // text that stops short; it only ever sees well-formed UTF-8.
        // Then the shape every reader of outside XML checks: TinyXML recurses per level.
        const auto checked = checkUntrustedXmlText (asValidUtf8 (text), XmlInstructions::accept);
        if (! checked.wasAccepted())
            throw Error ("Error parsing xml. " + checked.error.toStdString());

        // A text refused above leaves the previous document in place; from here on the old tree is
        // gone, even if TinyXML then fails.
        document = std::make_unique<TiXmlDocument>();
        document->Parse (checked.text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document->Error())
            throw Error (std::string ("Error parsing xml. ") + document->ErrorDesc());
    }

    void Document::parseFileText (std::string text)
    {
        // Compacts in place: out never overtakes in, so no unread character is overwritten.
        // "a\r\nb\rc" shrinks from 6 characters to the 5 of "a\nb\nc".
        std::size_t out = 0;
        for (std::size_t in = 0; in < text.size(); ++in)
        {
            if (text[in] == '\r')
            {
                text[out++] = '\n';
                if (in + 1 < text.size() && text[in + 1] == '\n')
                    ++in;
            }
            else
            {
                text[out++] = text[in];
            }
        }
        text.resize (out);
        parse (text);
    }

    Element Document::firstChildElement (const char* childName) const
    {
        const TiXmlElement* child = document->FirstChildElement (childName);
        if (child == nullptr)
            throw Error ("The document has no element \"" + std::string (childName) + "\"");
        return Element (*child);
    }
}
