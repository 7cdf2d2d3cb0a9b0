/*
 * Outside XML is measured, validated and checked for its shape here, and becomes an element tree
 * only when it passes. The path runs from a file or memory block through checkBeforeReading, which
 * copies the text, into checkUntrustedXmlText, whose ShapeScanner walks the text once, and on to
 * readXmlTree. The scanner's methods share one position and one error reason: a method moves the
 * position past what it accepted or sets the reason, which ends the walk. It works on bytes and
 * builds nothing, so the tree reader still refuses a few things by itself, such as an attribute
 * given twice.
 */
#include "model/UntrustedXml.h"
#include "model/XmlTreeReader.h"
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cstring>

namespace tessel
{
namespace
{
    bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool isNameStart (char c)
    {
        // A plain char may be signed, and a byte such as 0xC3 would then be negative and fail the
        // last test. 0x80 and above takes in every byte of a multi-byte UTF-8 sequence; the tree
        // reader later judges such names by code point.
        const auto u = static_cast<unsigned char> (c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
    }

    bool isNameChar (char c)
    {
        // A colon may stand inside a name but not begin one: "a:b" passes, ":b" does not.
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    }

    // One left-to-right walk over the text. Every element both parsers would open is an
    // opening tag here too (the accepted shape leaves them no other reading), so the depth
    // counted here bounds the depth either parser reaches.
    class ShapeScanner
    {
    public:
        // The text comes in as a mutable reference because documentType overwrites part of it. Its
        // length never changes, which keeps n, i and the views in `names` valid.
        ShapeScanner (std::string& textToCheck, bool acceptInstructions, const XmlLimits& xmlLimits)
            : s (textToCheck), n (textToCheck.size()), instructions (acceptInstructions), limits (xmlLimits),
              names (xmlLimits.maxNames) {}

        // Every pass moves i forward or sets error, so the loop ends. Text without a single
        // element gets through here; the tree reader is what refuses it.
        juce::String run()
        {
            skipDeclaration();
            while (error == nullptr && i < n)
            {
                if (s[i] == '<')
                {
                    markup();
                    // Any markup ends the counted run, even a comment: "a<!--c-->b" counts as two
                    // text nodes here although the tree reader joins it into one, so the count
                    // errs on the high side.
                    inText = false;
                }
                else if (s[i] == '&')
                {
                    textNode();
                    reference();
                }
                else
                {
                    if (! isSpace (s[i]))
                        textNode();
                    ++i;
                }
            }
            // Tags are counted, not compared by name: "<a><b></a>" ends at depth 1 and is refused
            // for that.
            if (error == nullptr && depth != 0)
                error = "unmatched tags";
            return error != nullptr ? juce::String (error) : juce::String();
        }

    private:
        std::string& s;
        const size_t n;
        const bool instructions;
        const XmlLimits& limits;
        DistinctNames names;   // views into s, which outlives the scanner
        size_t nodes = 0;
        bool inText = false;   // inside a run of text already counted
        size_t i = 0;
        int depth = 0;
        bool rootSeen = false;
        const char* error = nullptr;

        bool at (size_t position, std::string_view word) const
        {
            // std::string::compare throws for a position beyond the end, hence the first test.
            // Near the end it compares only what is left, so a word that is cut off does not
            // match.
            return position <= n && s.compare (position, word.size(), word) == 0;
        }

        // Setting the reason does not leave the calling method, so a caller has to return or test
        // `error` before it goes on.
        void fail (const char* reason) { error = reason; }

        bool countNode()
        {
            // Counted before it is compared: a limit of 3 accepts the third node and refuses the
            // fourth.
            if (++nodes <= limits.maxNodes)
                return true;
            fail ("too many elements and attributes for this kind of file");
            return false;
        }

        // Text inside an element becomes a text node of the parser's (white space alone
        // does not); one run of text, references included, is one node.
        void textNode()
        {
            if (! inText && depth > 0)
            {
                inText = true;
                countNode();
            }
        }

        void skipSpace (size_t& p) const
        {
            while (p < n && isSpace (s[p]))
                ++p;
        }

        void skipDeclaration()
        {
            if (at (0, "\xEF\xBB\xBF"))
                i = 3;
            // p only looks ahead. Without a declaration i stays where it is and run steps over the
            // white space.
            auto p = i;
            skipSpace (p);
            if (at (p, "<?xml"))
            {
                // The first ">" has to be the one that closes the declaration, so a ">" inside a
                // quoted value there is refused too.
                const auto end = s.find ('>', p);
                if (end == std::string::npos || s[end - 1] != '?')
                    return fail ("malformed XML declaration");
                i = end + 1;
            }
        }

        // `from` lies behind the opening's own characters, so the dashes of "<!-->" cannot also
        // serve as its end. The tree reader searches from the same offsets and ends at the same
        // place.
        void skipPast (std::string_view terminator, size_t from, const char* reason)
        {
            const auto end = s.find (terminator, from);
            if (end == std::string::npos)
                return fail (reason);
            i = end + terminator.size();
        }

        void markup()
        {
            // The longer openings come before the bare "<!", which refuses whatever is left. With
            // "<!" tested first, comments and CDATA sections would be refused as well.
            if (at (i, "<!--"))
                return skipPast ("-->", i + 4, "unterminated comment");
            if (at (i, "<![CDATA["))
            {
                if (depth == 0)
                    return fail ("CDATA outside the root element");
                if (countNode())
                    skipPast ("]]>", i + 9, "unterminated CDATA section");
                return;
            }
            if (at (i, "<!DOCTYPE"))
                return documentType();
            if (at (i, "<!"))
                return fail ("markup declarations are not accepted");
            if (at (i, "<?"))
                return instruction();
            if (at (i, "</"))
                return closingTag();
            openingTag();
        }

        // "<?...?>" holding no other ">", so every reader ends it at the same place.
        void instruction()
        {
            if (! instructions)
                return fail ("processing instructions are not accepted");
            const auto end = s.find ('>', i + 2);
            if (end == std::string::npos || s[end - 1] != '?' || end < i + 3)
                return fail ("malformed processing instruction");
            i = end + 1;
        }

        // Only a reference to an external definition is accepted (as property lists carry),
        // and it is blanked: no parser sees a document type, so none looks up an entity.
        void documentType()
        {
            if (rootSeen || depth > 0)
                return fail ("a document type declaration after the root element");
            const auto start = i;
            auto p = i + 9;
            for (; p < n && s[p] != '>'; ++p)
                if (s[p] == '[' || s[p] == '<' || s[p] == '&' || s[p] == '%')
                    return fail ("document type declarations with their own definitions are not accepted");
            if (p == n)
                return fail ("unterminated document type declaration");
            // Spaces instead of an erasure keep all offsets as they were. No names are recorded
            // before the root element, so none of the views in `names` points into the blanked
            // part.
            std::fill (s.begin() + static_cast<std::ptrdiff_t> (start), s.begin() + static_cast<std::ptrdiff_t> (p + 1), ' ');
            i = p + 1;
        }

        // On success p stands on the first byte that cannot belong to the name; on failure it has
        // not moved.
        bool name (size_t& p) const
        {
            if (p >= n || ! isNameStart (s[p]))
                return false;
            while (p < n && isNameChar (s[p]))
                ++p;
            return true;
        }

        // An element's or attribute's name, from `first` to `p`, that a parser turns into
        // an identifier.
        bool countName (size_t first, size_t p)
        {
            // The length is tested first, so an overlong name never reaches the set of distinct
            // names.
            if (p - first > limits.maxNameBytes)
                fail ("a name longer than this kind of file holds");
            else if (! names.add (std::string_view (s).substr (first, p - first)))
                fail ("too many different names for this kind of file");
            return error == nullptr;
        }

        void closingTag()
        {
            auto p = i + 2;
            if (! name (p))
                return fail ("malformed closing tag");
            skipSpace (p);
            if (p >= n || s[p] != '>')
                return fail ("malformed closing tag");
            // Tested at each closing tag and not just at the end, because "</a><a>" would come
            // back to depth 0.
            if (--depth < 0)
                return fail ("unmatched tags");
            i = p + 1;
        }

        // Reads ahead with p and sets i behind the tag only once the whole tag is accepted. An
        // element with two attributes counts as three nodes.
        void openingTag()
        {
            auto p = i + 1;
            if (! name (p))
                return fail ("malformed tag");
            if (! countNode() || ! countName (i + 1, p))
                return;

            size_t attributes = 0;
            for (;;)
            {
                skipSpace (p);
                if (p >= n)
                    return fail ("unterminated tag");
                if (s[p] == '/')
                {
                    if (p + 1 >= n || s[p + 1] != '>')
                        return fail ("malformed tag");
                    // An element closed by "/>" leaves the depth alone, so it may still stand
                    // inside the deepest element allowed.
                    rootSeen = true;
                    i = p + 2;
                    return;
                }
                if (s[p] == '>')
                {
                    if (++depth > maxXmlNestingDepth)
                        return fail ("elements nested too deeply");
                    rootSeen = true;
                    i = p + 1;
                    return;
                }
                const auto nameStart = p;
                if (! name (p))
                    return fail ("malformed attribute");
                if (! countNode())
                    return;
                if (++attributes > limits.maxAttributesPerElement)
                    return fail ("too many attributes in one element for this kind of file");
                if (! countName (nameStart, p))
                    return;
                skipSpace (p);
                if (p >= n || s[p] != '=')
                    return fail ("malformed attribute");
                ++p;
                skipSpace (p);
                if (p >= n || (s[p] != '"' && s[p] != '\''))
                    return fail ("attribute values must be quoted");
                // The value ends at the next quote of the same kind; the other kind and ">" may
                // stand inside it.
                const auto quote = s[p];
                const auto end = s.find (quote, p + 1);
                if (end == std::string::npos)
                    return fail ("unterminated attribute value");
                for (auto k = p + 1; k < end; ++k)
                {
                    if (s[k] == '<')
                        return fail ("\"<\" in an attribute value");
                    if (s[k] == '&')
                    {
                        // reference() works on i, so i is lent to it. In the value "x&lt;y" the
                        // "&" is at offset 1; reference leaves i at 5, and k becomes 4 so that the
                        // loop's own step lands on 5. No reference runs past the closing quote,
                        // because a quote ends its name.
                        i = k;
                        reference();
                        if (error != nullptr)
                            return;
                        k = i - 1;
                    }
                }
                p = end + 1;
            }
        }

        // "&name;" or "&#digits;" / "&#xhex;": nothing a parser could read as markup.
        void reference()
        {
            auto p = i + 1;
            const auto start = p;
            // The length is tested before each step, so at most 33 characters are taken and a ";"
            // must follow them. "&#x1F600;" takes 7.
            while (p < n && p - start <= 32 && (isNameChar (s[p]) || s[p] == '#'))
                ++p;
            if (p == start || p >= n || s[p] != ';')
                return fail ("malformed entity reference");
            i = p + 1;
        }
    };
}

CheckedXmlText checkUntrustedXmlText (std::string_view text, XmlInstructions instructions, const XmlLimits& limits)
{
    CheckedXmlText result { std::string (text), {} };
    // The scanner is a temporary: it and its views into result.text are gone before the text is
    // cleared or returned.
    result.error = ShapeScanner (result.text, instructions == XmlInstructions::accept, limits).run();
    if (! result.wasAccepted())
        result.text.clear();
    return result;
}

namespace
{
    // Everything parseUntrustedXml checks before it reads the tree: the text it may read,
    // or the reason it is refused.
    CheckedXmlText checkBeforeReading (const char* text, size_t numBytes, const XmlLimits& limits)
    {
        if (text == nullptr || numBytes == 0)
            return { {}, "it is empty" };

        // The text ends at its first zero (a host state block holds one after it, which a
        // block's length may count): more than the kind holds before it is refused before
        // anything is copied.
        const auto cap = static_cast<size_t> (std::min<juce::int64> (limits.maxBytes, std::numeric_limits<int>::max() - 1));
        // Looks at most one byte past the cap: with a cap of 100, a result of 101 tells a text
        // that is too long from one of exactly 100. The cap also stays low enough for size + 1 to
        // fit an int below.
        const auto size = strnlen (text, std::min (numBytes, cap + 1));
        if (size > cap)
            return { {}, "larger than this kind of file can be" };
        if (size == 0)
            return { {}, "it is empty" };

        // A zero-terminated copy bounds every multi-byte sequence the decoder reads.
        juce::HeapBlock<char> copy (size + 1, true);
        std::memcpy (copy.get(), text, size);

        if (! juce::CharPointer_UTF8::isValidString (copy.get(), static_cast<int> (size) + 1))
            return { {}, "not valid UTF-8" };

        // The check makes its own copy of this view, so `copy` may end with this function.
        return checkUntrustedXmlText (std::string_view (copy.get(), size), XmlInstructions::refuse, limits);
    }
}

juce::String untrustedXmlRefusal (const char* text, size_t numBytes, const XmlLimits& limits)
{
    // The same function guards parseUntrustedXml, so the two cannot disagree about what is refused
    // before the read.
    return checkBeforeReading (text, numBytes, limits).error;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes, const XmlLimits& limits,
                                                     juce::String* failureReason, const XmlReadStop& shouldStop)
{
    const auto checked = checkBeforeReading (text, numBytes, limits);
    if (! checked.wasAccepted())
    {
        if (failureReason != nullptr)
            *failureReason = checked.error;
        return nullptr;
    }

    // Validated UTF-8 in the accepted shape: read in linear time.
    auto read = readXmlTree (checked.text, shouldStop);
    // Written only when there is no tree; after a success the caller's string is unchanged.
    if (read.root == nullptr && failureReason != nullptr)
        *failureReason = read.error;
    return std::move (read.root);
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile (const juce::File& file, const XmlLimits& limits,
                                                         juce::String* failureReason, const XmlReadStop& shouldStop)
{
    juce::MemoryBlock data;
    if (! platform::readRegularFile (file, limits.maxBytes, data, failureReason))
        return nullptr;

    // Gathered locally, so that a missing tree without a reason can still be given one below.
    juce::String refusal;
    auto xml = parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize(), limits, &refusal, shouldStop);
    if (xml == nullptr && failureReason != nullptr)
        *failureReason = refusal.isNotEmpty() ? refusal : juce::String ("not readable XML");
    return xml;
}
}
