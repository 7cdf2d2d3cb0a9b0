/*
 * Turns a second-version patch into a value tree and, when asked, rewrites its parameter values as
 * positions on the old ranges. A patch file goes through its container reader, the payload is
 * inflated to text, the text is parsed and the tree is then mapped; callers can enter at each of
 * these stages. The format version read from the "zentrova" element travels beside the tree,
 * because it decides which stored texts are corrected before conversion. Value trees are handles
 * to shared nodes, so mapping changes the tree it is given.
 */
#include "legacy/LegacyXml.h"

#include "legacy/LegacyNumbers.h"
#include "legacy/PatchFileHandler.h"
#include "legacy/XmlObjects.h"

namespace tessel::legacy
{
    namespace
    {
        const juce::Identifier parameterNameId ("name");
        const juce::Identifier parameterValueId ("value");

        // The corrections older format versions need, applied to the stored text.
        std::string correctedText (const std::string& identifier, std::string text, int formatVersion)
        {
            // A stored 2500 in format 391 becomes 25; from format 392 on the text passes
            // unchanged.
            if (formatVersion < FormatThreshold::controller1AmountScale && identifier == "Controller1Amount")
                text = formatSixDecimals (double (float (parseLeadingDouble (text)) / 100.0f));

            if (formatVersion < FormatThreshold::glideSpreadNumber && identifier == "GlideSpread")
            {
                // Midpoints between the old spreads 0, 1.8 and 6.5.
                const float x = float (parseLeadingDouble (text));
                // A value exactly on a midpoint takes the wider choice: 0.9 gives "Mild" and 4.15
                // gives "Wild".
                text = x < 0.9f ? "Off" : (x < 4.15f ? "Mild" : "Wild");
            }

            // Whatever is neither "1" nor "1+2" becomes "100", so an empty or unexpected text is
            // treated like "2".
            if (formatVersion < FormatThreshold::lfoSourceTexts && (identifier == "LFOtoPitchSource" || identifier == "LFOtoFilterSource"))
                text = text == "1" ? "0" : (text == "1+2" ? "50" : "100");

            if (formatVersion < FormatThreshold::unisonLetters && identifier == "UnisonMode")
            {
                // "Poly B" loses its letter by replacing the first six characters: "Poly B 4Vc"
                // becomes "Poly 4Vc".
                if (text == "Poly A")
                    text = "Poly 4Vc";
                else if (text.size() >= 6 && text.find ("Poly B") != std::string::npos)
                    text = "Poly" + text.substr (6);
            }
            return text;
        }

        void mapParameter (const Version2::ZentrovaState& oldParameters, juce::ValueTree& parameter, int formatVersion)
        {
            const auto identifier = parameter[parameterNameId].toString().toStdString();
            const int index = oldParameters.indexOf (identifier);
            // A name that the old parameter set does not hold keeps its stored text, without
            // correction or conversion.
            if (index < 0)
                return;

            const auto text = correctedText (identifier, parameter[parameterValueId].toString().toStdString(), formatVersion);
            float position = oldParameters[index].getValueForTextString (text);

            constexpr int auxModAmount = 72, auxModEnvelope = 73, auxModWheel = 76;
            // The indices are places in the old parameter set, so they depend on its order. A
            // converted value of 0 lands in the middle at 0.5, 3.5 gives 0.75, and values beyond
            // -7 or 7 are clamped to 0 or 1.
            if (formatVersion < FormatThreshold::auxAmountRange
                && (index == auxModAmount || index == auxModEnvelope || index == auxModWheel))
                position = juce::jlimit (0.0f, 1.0f, position / 14.0f + 0.5f);

            parameter.setProperty (parameterValueId, double (position), nullptr);
        }
    }

    // An unreadable version gives 0, which lies below each value in FormatThreshold, so such a
    // patch gets all the corrections its parameters call for.
    int legacyFormatVersion (std::string_view versionText)
    {
        const auto dot = versionText.rfind ('.');
        auto number = dot == std::string_view::npos ? versionText : versionText.substr (dot + 1);
        if (! number.empty() && number.back() == 'M')
            number.remove_suffix (1);

        // Leading digits only, after an optional sign; no white space is skipped.
        if (number.empty() || ! (number[0] == '-' || number[0] == '+' || (number[0] >= '0' && number[0] <= '9')))
            return 0;
        return parseLeadingInt (number);
    }

    juce::ValueTree readLegacyPatch (const Version2::ZentrovaState& oldParameters, const juce::File& file, bool mapValues)
    {
        PatchDataBuffer buffer;
        if (PatchFileHandler().readFile (file.getFullPathName().toStdString(), buffer) != LegacyPayload::version2Patch)
            return {};
        return parseLegacyXml (oldParameters, buffer, mapValues);
    }

    juce::ValueTree parseLegacyXml (const Version2::ZentrovaState& oldParameters, const PatchDataBuffer& buffer, bool mapValues)
    {
        return parseLegacyXmlText (oldParameters, buffer.inflateToString (xml::maxTextBytes), mapValues);
    }

    juce::ValueTree parseLegacyXmlText (const Version2::ZentrovaState& oldParameters, const std::string& text, bool mapValues)
    {
        // Both results are declared outside the try block because the mapping needs them after the
        // parsed document is gone.
        juce::ValueTree tree;
        int formatVersion = 0;
        try
        {
            xml::Document document;
            document.parse (text);
            const auto element = document.firstChildElement ("zentrova");
            formatVersion = legacyFormatVersion (element.attribute ("version"));

            // Straight from the parsed element: printing it and reading it back with the
            // framework's XML reader gives the same tree for any file the old products wrote,
            // but that reader hangs on a processing instruction followed by text inside an
            // element, which hostile files can hold.
            tree = element.toValueTree();
        }
        catch (const xml::Error&)
        {
            return {};
        }

        return mapValues ? mapLegacyParameters (oldParameters, tree, formatVersion) : tree;
    }

    juce::ValueTree mapLegacyParameters (const Version2::ZentrovaState& oldParameters, juce::ValueTree root, int formatVersion)
    {
        auto patch = root.getChildWithName ("patch");
        if (! patch.isValid())
            return root;

        // The loop header has no increment: removing a child shifts the next one into place i, so
        // i advances only past children that stay.
        for (int i = 0; i < patch.getNumChildren();)
        {
            auto child = patch.getChild (i);
            if (child.hasType ("chords"))
            {
                // The chord memory belongs to the root, just before its former last child.
                root.appendChild (child.createCopy(), nullptr);
                patch.removeChild (i, nullptr);
                const int count = root.getNumChildren();
                // The former last child can be "patch" itself: a root holding only "patch" ends as
                // "chords", "patch". The patch handle follows its node, not an index, so the loop
                // goes on undisturbed.
                if (count >= 2)
                    root.moveChild (count - 1, count - 2, nullptr);
                continue;
            }

            if (child.hasType ("parameter"))
                mapParameter (oldParameters, child, formatVersion);
            ++i;
        }
        return root;
    }
}
