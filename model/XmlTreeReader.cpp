/*
 * Accepted XML text becomes the framework's element tree in one forward pass, with a stack of its
 * own in place of recursion. After the root's start tag, run calls content until no element is
 * open; each call takes one tag, CDATA section or run of text and moves the shared position i on.
 * Finished elements and texts gather in one flat list, and close moves an element's share of that
 * list into it when its end is reached. The first error or a stop request ends the pass and drops
 * what was built. The text has to be valid UTF-8 whose length fits an int.
 */
#include "model/XmlTreeReader.h"

#include <string>
#include <vector>

namespace tessel
{
// Named apart: the build compiles a folder's files as one unit, and the scanner beside
// this file has helpers of the same names.
namespace xmltreereading
{
    // The white space the framework's reader steps over between markup.
    bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // Judges whole code points and is stricter than the scanner for non-ASCII names: U+00D7 gets
    // past the scanner as two high bytes but falls between two ranges here, so a name cannot begin
    // with it.
    bool isNameStart (char32_t c)
    {
        return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
            || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
            || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
            || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
    }

    bool isNameChar (char32_t c)
    {
        return isNameStart (c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9')
            || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    // The code point at p of valid UTF-8 text of n bytes, and the position after it.
    char32_t codePoint (const char* s, size_t n, size_t p, size_t& next)
    {
        const auto lead = static_cast<unsigned char> (s[p]);
        // The lead byte alone gives the length, which holds only for valid UTF-8. A sequence cut
        // off by the end yields 0, which is no name character, and `next` still moves on, so loops
        // over the text end.
        const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if (p + length > n)
        {
            next = n;
            return 0;
        }
        // The lead byte gives its low bits and each following byte six more: C3 A9 becomes 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0x0f) : (lead & 0x07);
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char> (s[p + k]) & 0x3f);
        next = p + length;
        return c;
    }

    // Whether text holds a character that is not white space (as the framework's reader
    // decides whether a run of text is kept).
    bool holdsMoreThanSpace (std::string_view text)
    {
        // codePoint sets `next` as a side effect of the test, before the loop copies it into p.
        // The walk stops at the first character that counts.
        for (size_t p = 0, next = 0; p < text.size(); p = next)
            if (! juce::CharacterFunctions::isWhitespace (static_cast<juce::juce_wchar> (codePoint (text.data(), text.size(), p, next))))
                return true;
        return false;
    }

    // The reverse of codePoint: 0x20AC becomes E2 82 AC. It checks nothing itself; reference keeps
    // zero, surrogates and values above 0x10ffff away from it.
    void appendUtf8 (std::string& out, char32_t c)
    {
        if (c < 0x80)
        {
            out += static_cast<char> (c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char> (0xc0 | (c >> 6));
            out += static_cast<char> (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char> (0xe0 | (c >> 12));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (c & 0x3f));
        }
        else
        {
            out += static_cast<char> (0xf0 | (c >> 18));
            out += static_cast<char> (0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char> (0x80 | (c & 0x3f));
        }
    }

    // Folds ASCII capitals of the first argument only, so the second must already be lower case.
    bool equalsIgnoringCase (std::string_view text, std::string_view lowerCase)
    {
        if (text.size() != lowerCase.size())
            return false;
        for (size_t k = 0; k < text.size(); ++k)
        {
            auto c = text[k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char> (c - 'A' + 'a');
            if (c != lowerCase[k])
                return false;
        }
        return true;
    }

    class TreeReader
    {
    public:
        // Keeps a pointer into the text and a reference to the stop function; both must outlive
        // the reader.
        TreeReader (std::string_view textToRead, const XmlReadStop& stop)
            : s (textToRead.data()), n (textToRead.size()), shouldStop (stop) {}

        XmlTreeRead run()
        {
            if (n >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF')
                i = 3;

            // The declaration and anything else before the root that is not an element.
            skipSpaceAndComments();
            // Comments are already skipped, so a "<!" found here cannot lead to the root element.
            if (i >= n || s[i] != '<' || (i + 1 < n && s[i + 1] == '!'))
                return failed ("no root element");

            // A root closed by "/>" never enters `open`, and the loop below does not run.
            startTag();
            while (error == nullptr && ! open.empty())
                content();

            if (error != nullptr)
                return failed (error);
            // With no error and nothing open, the root has been closed: its children have moved
            // into it and it is the one entry left in the list.
            return { std::move (children.front()), {} };
        }

    private:
        const char* const s;
        const size_t n;
        const XmlReadStop& shouldStop;
        size_t i = 0;
        // The first question comes only after 256 KiB, so a shorter text is read without asking.
        size_t nextStopCheck = stopCheckInterval;
        const char* error = nullptr;

        static constexpr size_t stopCheckInterval = 256 * 1024;

        // An open element's children are the entries from firstChild to the end of the list, once
        // everything nested inside it is closed. For "<a><b/><c/></a>", a opens with firstChild 0,
        // b and c are appended, and closing a takes both and leaves just a.
        struct Open
        {
            std::unique_ptr<juce::XmlElement> element;
            size_t firstChild;   // its children's start in `children`
        };
        std::vector<Open> open;
        std::vector<std::unique_ptr<juce::XmlElement>> children;   // of every open element, in order
        std::vector<juce::Identifier> attributeNames;              // of the element being read
        // Reused to save allocations. decodeValue and text both clear it before use, and neither
        // runs inside the other.
        std::string decoded;

        XmlTreeRead failed (const char* reason)
        {
            // Both lists own their elements, so clearing them frees the unfinished tree.
            open.clear();
            children.clear();
            return { nullptr, reason };
        }

        // The first reason stands, so a later failure on the way out cannot hide the cause.
        void fail (const char* reason)
        {
            if (error == nullptr)
                error = reason;
        }

        bool refuse (const char* reason)
        {
            fail (reason);
            return false;
        }

        bool at (size_t position, std::string_view word) const
        {
            return position <= n && std::string_view (s + position, n - position).substr (0, word.size()) == word;
        }

        // Gives n for "not found". Callers compare with n, or clamp with jmin where they add the
        // terminator's length, which would otherwise carry i past the end.
        size_t find (std::string_view word, size_t from) const
        {
            const auto found = std::string_view (s, n).find (word, from);
            return found == std::string_view::npos ? n : found;
        }

        // The end of the name that starts at p, or p when there is none.
        size_t nameEnd (size_t p) const
        {
            size_t next = p;
            if (p >= n || ! isNameStart (codePoint (s, n, p, next)))
                return p;
            // Steps by whole code points, so the end never splits a multi-byte character; the
            // break leaves p on the first one outside the name.
            for (p = next; p < n; p = next)
                if (! isNameChar (codePoint (s, n, p, next)))
                    break;
            return p;
        }

        bool stopRequested()
        {
            if (i < nextStopCheck || ! shouldStop)
                return false;
            // Counted from the current position, not from a fixed grid, so one long step leads to
            // a single question and not to several in a row.
            nextStopCheck = i + stopCheckInterval;
            return shouldStop();
        }

        // An unterminated comment puts i at n, which run then reports as a missing root and
        // content as unmatched tags.
        void skipSpaceAndComments()
        {
            for (;;)
            {
                while (i < n && isSpace (s[i]))
                    ++i;
                if (at (i, "<!--"))
                    i = juce::jmin (n, find ("-->", i + 4) + 3);
                else if (at (i, "<?"))
                    i = juce::jmin (n, find ("?>", i + 2) + 2);
                else
                    return;
            }
        }

        // At "<name": the element, its attributes, and whether it is still open.
        void startTag()
        {
            const auto nameStart = ++i;
            i = nameEnd (i);
            if (i == nameStart)
                return fail ("a tag without an XML name");

            auto element = std::make_unique<juce::XmlElement> (juce::String::CharPointerType (s + nameStart),
                                                               juce::String::CharPointerType (s + i));
            attributeNames.clear();
            for (;;)
            {
                while (i < n && isSpace (s[i]))
                    ++i;
                if (i >= n)
                    return fail ("unterminated tag");
                // A "/" without its ">" falls through to attribute, which refuses it because it
                // cannot begin a name.
                if (at (i, "/>"))
                {
                    i += 2;
                    // The range of children starts at the list's end and is therefore empty: close
                    // only appends the element.
                    return close (std::move (element), children.size());
                }
                if (s[i] == '>')
                {
                    ++i;
                    // The list's present size marks where this element's children will begin.
                    open.push_back ({ std::move (element), children.size() });
                    return;
                }
                if (! attribute (*element))
                    return;
            }
        }

        bool attribute (juce::XmlElement& element)
        {
            const auto nameStart = i;
            i = nameEnd (i);
            if (i == nameStart)
                return refuse ("an attribute without an XML name");
            const juce::Identifier name (juce::String::CharPointerType (s + nameStart), juce::String::CharPointerType (s + i));

            while (i < n && isSpace (s[i]))
                ++i;
            if (i >= n || s[i] != '=')
                return refuse ("expected '=' after an attribute name");
            ++i;
            while (i < n && isSpace (s[i]))
                ++i;
            if (i >= n || (s[i] != '"' && s[i] != '\''))
                return refuse ("attribute values must be quoted");

            // After this i is the first character of the value, and the search is for the same
            // kind of quote.
            const auto quote = s[i++];
            const auto end = find (std::string_view (&quote, 1), i);
            if (end >= n)
                return refuse ("unterminated attribute value");

            // The linear search setAttribute makes anyway; a reader's attribute limit bounds it.
            for (const auto& earlier : attributeNames)
                if (earlier == name)
                    return refuse ("an attribute given twice in one element");
            // The name is new at this point. For a repeated one, setAttribute would replace the
            // earlier value without a sign.
            attributeNames.push_back (name);

            element.setAttribute (name, decodeValue (i, end));
            i = end + 1;
            // A bad reference inside the value shows only in `error`, so that decides whether
            // startTag goes on.
            return error == nullptr;
        }

        juce::String decodeValue (size_t from, size_t end)
        {
            // Most of the work is avoided for a value without references: it is converted straight
            // from the source text.
            if (std::string_view (s + from, end - from).find ('&') == std::string_view::npos)
                return juce::String::fromUTF8 (s + from, static_cast<int> (end - from));

            decoded.clear();
            for (auto p = from; p < end && error == nullptr;)
            {
                if (s[p] == '&')
                {
                    p = reference (p, end);
                }
                else
                {
                    // Without another "&" the search gives npos, the largest size_t, and jmin
                    // turns that into `end`.
                    const auto next = juce::jmin (end, static_cast<size_t> (std::string_view (s, end).find ('&', p)));
                    decoded.append (s + p, next - p);
                    p = next;
                }
            }
            // A decoded reference is shorter than its source, so this length fits an int whenever
            // the source's does.
            return juce::String::fromUTF8 (decoded.data(), static_cast<int> (decoded.size()));
        }

        // The reference at p (before `end`) appended to `decoded`; the position after it.
        size_t reference (size_t p, size_t end)
        {
            const auto semicolon = std::string_view (s, end).find (';', p + 1);
            // An empty name is refused here, which makes name[0] below valid. Searching only up to
            // `end` keeps a reference from reaching past its attribute value.
            if (semicolon == std::string_view::npos || semicolon == p + 1)
            {
                fail ("malformed reference");
                return end;
            }
            const std::string_view name (s + p + 1, semicolon - p - 1);

            if (name[0] == '#')
            {
                const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
                // "&#;" and "&#x;" leave no digits and are refused through `valid`.
                const auto digits = name.substr (hex ? 2 : 1);
                char32_t c = 0;
                bool valid = ! digits.empty();
                for (const auto d : digits)
                {
                    const int value = d >= '0' && d <= '9' ? d - '0'
                                    : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                    : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                    // c is tested before each multiplication, so it never exceeds 0x10ffff * 16 +
                    // 15 and cannot wrap round, however many digits follow. "&#x41;" goes 0, 4, 4
                    // * 16 + 1 = 65, which is "A".
                    if (value < 0 || c > 0x10ffff)
                        valid = false;
                    else
                        c = c * (hex ? 16u : 10u) + static_cast<char32_t> (value);
                }
                // The last digit can still carry c over the limit, so the range is tested again.
                // Zero would end a zero-terminated string early, and surrogates are not characters
                // in UTF-8.
                if (! valid || c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                {
                    fail ("a character reference that is no character");
                    return end;
                }
                appendUtf8 (decoded, c);
            }
            else if (equalsIgnoringCase (name, "amp")) decoded += '&';
            else if (equalsIgnoringCase (name, "lt")) decoded += '<';
            else if (equalsIgnoringCase (name, "gt")) decoded += '>';
            else if (equalsIgnoringCase (name, "quot")) decoded += '"';
            else if (equalsIgnoringCase (name, "apos")) decoded += '\'';
            else decoded.append (name);   // nothing defines it: the framework's reader gives its name

            return semicolon + 1;
        }

        // One step inside the innermost open element: a child, a closing tag, a CDATA
        // section or a run of text.
        void content()
        {
            if (stopRequested())
                return fail ("stopped");

            // Remembered because the white space ahead may turn out to be the start of a text:
            // "<a> x</a>" holds " x", while the space in "<a> <b/></a>" is dropped.
            const auto runStart = i;
            skipSpaceAndComments();
            if (i >= n)
                return fail ("unmatched tags");

            if (s[i] != '<')
            {
                i = runStart;
                return text();
            }
            if (at (i, "</"))
            {
                // The closing tag's name is not compared; it closes the innermost element. run
                // calls content only while something is open, so open.back() exists.
                i = juce::jmin (n, find (">", i) + 1);
                auto closing = std::move (open.back());
                open.pop_back();
                return close (std::move (closing.element), closing.firstChild);
            }
            if (at (i, "<![CDATA["))
            {
                const auto end = find ("]]>", i + 9);
                if (end >= n)
                    return fail ("unterminated CDATA section");
                // Taken as it stands: references are not decoded, and a section that is empty or
                // all white space still becomes a text element.
                children.emplace_back (juce::XmlElement::createTextElement (
                    juce::String::fromUTF8 (s + i + 9, static_cast<int> (end - i - 9))));
                i = end + 3;
                return;
            }
            if (at (i, "<!"))
                return fail ("markup declarations are not read");
            startTag();
        }

        // An element that is complete: its children (collected from `firstChild` on) go in,
        // and it becomes the next child of the element around it.
        void close (std::unique_ptr<juce::XmlElement> element, size_t firstChild)
        {
            // From last to first, each inserted at the front, which restores the source order
            // without walking the sibling list for every child. release() hands ownership to the
            // element.
            for (auto k = children.size(); k > firstChild; --k)
                element->insertChildElement (children[k - 1].release(), 0);
            // Drops the entries emptied by release(), so the finished element takes their place in
            // its parent's share.
            children.resize (firstChild);
            children.push_back (std::move (element));
        }

        // Text up to the next markup that is not a comment, with its references.
        void text()
        {
            decoded.clear();
            // Stays false while the run holds only white space, written plainly or as references
            // such as "&#32;"; such a run is dropped at the end.
            bool meaningful = false;
            while (error == nullptr)
            {
                if (i >= n)
                    return fail ("unmatched tags");
                if (s[i] == '<')
                {
                    // Comments and instructions inside a run of text are left out of it;
                    // any other markup ends the run. Every way through here moves on, so
                    // the step that called it never meets the same text again.
                    if (at (i, "<!--"))
                    {
                        const auto end = find ("-->", i + 4);
                        if (end >= n)
                            return fail ("unterminated comment");
                        i = end + 3;
                    }
                    else if (at (i, "<?"))
                    {
                        const auto end = find ("?>", i + 2);
                        if (end >= n)
                            return fail ("unterminated instruction");
                        i = end + 2;
                    }
                    else
                    {
                        break;
                    }
                }
                else if (s[i] == '&')
                {
                    // Only the part the reference adds is examined, so earlier text is not walked
                    // again.
                    const auto before = decoded.size();
                    i = reference (i, n);
                    meaningful = meaningful || holdsMoreThanSpace (std::string_view (decoded).substr (before));
                }
                else if (s[i] == '\r')
                {
                    // "\r\n" and a lone "\r" both become "\n". A carriage return written as
                    // "&#13;" goes through reference and is kept.
                    decoded += '\n';
                    i += at (i, "\r\n") ? 2 : 1;
                }
                else
                {
                    size_t next = i;
                    // Called for `next` alone, which always moves on, so the loop cannot stand
                    // still.
                    codePoint (s, n, i, next);
                    meaningful = meaningful || holdsMoreThanSpace (std::string_view (s + i, next - i));
                    decoded.append (s + i, next - i);
                    i = next;
                }
            }
            // Appended to the same list as elements, so "x<b/>y" keeps its order: text, b, text.
            if (error == nullptr && meaningful)
                children.emplace_back (juce::XmlElement::createTextElement (
                    juce::String::fromUTF8 (decoded.data(), static_cast<int> (decoded.size()))));
        }
    };
}

XmlTreeRead readXmlTree (std::string_view text, const XmlReadStop& shouldStop)
{
    // The reader lives only for this call, within the lifetime of both arguments, and the returned
    // tree holds its own copies of the text.
    return xmltreereading::TreeReader (text, shouldStop).run();
}
}
