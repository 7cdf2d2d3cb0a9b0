#pragma once

// Turns XML text into the framework's element tree in one pass: linear time in the text,
// constant stack, whatever the text holds.
//
// The framework's own reader appends an attribute value piece by piece to a string that
// grows by exactly what each piece needs, copying the whole value each time: a value of n
// references ("&amp;&amp;…", or "&#1093;" for every letter of a Cyrillic name, as the
// framework's writer stores any character outside ASCII) costs n²/2 bytes copied, so a
// few megabytes of them take minutes. It also recurses once per nesting level and appends
// each child by walking its parent's list of children from the start.
//
// This reader gives the tree the framework's reader gives for every text that
// model/UntrustedXml.h accepts (the only texts it is handed):
//  - elements with their attributes in document order; a closing tag closes the element
//    open at that point;
//  - attribute values decoded and otherwise kept as written (line ends included);
//  - "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" in any letter case, and character
//    numbers in decimal or hexadecimal; a reference to any other name reads as that name,
//    as there is no document type to define it;
//  - runs of text inside an element, comments left out, with CR LF and lone CR read as LF,
//    kept as text elements when they hold more than white space; CDATA sections as text
//    elements of their content;
//  - only the first element of the text (the root) and what it holds; nothing before it
//    but white space, comments, the XML declaration and instructions.
// Instructions inside an element (which the framework's reader never gets past, and which
// the check of model/UntrustedXml.h refuses for it) are left out as comments are: the
// reader ends in time linear in any valid UTF-8 text it is given, accepted or not.
// It differs where the framework's reader takes text that is not XML: an element or
// attribute name that is not an XML name, an attribute given twice in one element, a
// character reference to no character and an unquoted value are refused rather than read
// in part. Names beyond ASCII are read as XML names whatever the process's locale (the
// framework's reader takes or refuses them by the locale a host happens to set).
//
// Every decoded value is built in one reused buffer and becomes a string once. Children
// are collected in one list for all open elements and handed to their parent, last first,
// at the front of its list, when it closes. The caller may pass a stop check, asked every
// few hundred kilobytes, so a thread that must end is not held by one large file.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string_view>

namespace tessel
{
    // Asked now and then during a read; true ends the read with nothing.
    using XmlReadStop = std::function<bool()>;

    struct XmlTreeRead
    {
        std::unique_ptr<juce::XmlElement> root;   // nullptr when the text was refused or the read stopped
        juce::String error;                       // why, when there is no root
    };

    // Reads text that is valid UTF-8 without a zero byte.
    XmlTreeRead readXmlTree (std::string_view text, const XmlReadStop& shouldStop = {});
}
