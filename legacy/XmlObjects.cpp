#include "legacy/XmlObjects.h"

#include <tinyxml.h>

#include <algorithm>

namespace tessel::legacy::xml
{
    bool withinParserBounds (std::string_view text) noexcept
    {
        if (text.size() > maxTextBytes)
            return false;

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

    Element Element::nextSiblingElement (const char* siblingName) const
    {
        const TiXmlElement* sibling = element->NextSiblingElement (siblingName);
        if (sibling == nullptr)
            throw Error ("No element \"" + std::string (siblingName) + "\" follows \"" + name() + "\"");
        return Element (*sibling);
    }

    std::string Element::print() const
    {
        TiXmlPrinter printer;
        element->Accept (&printer);
        return printer.Str();
    }

    Document::Document() : document (std::make_unique<TiXmlDocument>()) {}
    Document::~Document() = default;

    void Document::parse (const std::string& text)
    {
        if (! withinParserBounds (text))
            throw Error ("Error parsing xml. The text is larger or holds more markup than a patch file can.");

        document = std::make_unique<TiXmlDocument>();
        document->Parse (text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document->Error())
            throw Error (std::string ("Error parsing xml. ") + document->ErrorDesc());
    }

    void Document::parseFileText (std::string text)
    {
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
