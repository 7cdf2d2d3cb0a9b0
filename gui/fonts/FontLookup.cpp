/*
 * Answers typeface requests for the embedded families from memory and passes the rest to the
 * default look-and-feel. A request reaches lookUpTypeface through the framework's function
 * pointer, goes on to the EmbeddedTypefaces singleton, and falls through when that returns null.
 * The singleton creates a typeface the first time its face is asked for and keeps it for later
 * requests, under a mutex.
 */
#include "gui/fonts/FontLookup.h"

#include "patches/resources/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iterator>
#include <mutex>

namespace juce
{
// The framework's hook for typefaces that are not in its cache (see the note in the header).
using GetTypefaceForFont = Typeface::Ptr (*) (const Font&);
extern GetTypefaceForFont juce_getTypefaceForFont;
}

namespace tessel::gui
{
namespace
{
struct EmbeddedFace
{
    const char* family;
    const char* style;
    const char* resource;
};

// Sintony ships no SemiBold: its Bold answers for it.
constexpr EmbeddedFace embeddedFaces[] = {
    { "Oswald", "Regular", "OswaldRegular_ttf" },
    { "Oswald", "SemiBold", "OswaldSemiBold_ttf" },
    { "Oswald", "Bold", "OswaldBold_ttf" },
    { "Sintony", "Regular", "SintonyRegular_ttf" },
    { "Sintony", "Bold", "SintonyBold_ttf" },
};

class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    // Resets the singleton's static pointer, which would otherwise dangle once the framework
    // deletes this object at shutdown.
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr find (const juce::String& family, const juce::String& style)
    {
        const auto wanted = weightOf (style);
        const EmbeddedFace* best = nullptr;
        int bestDistance = 0;
        for (const auto& face : embeddedFaces)
        {
            if (! family.equalsIgnoreCase (face.family))
                continue;
            // The nearest weight wins. Sintony "SemiBold" is 600, so Regular is 200 away and Bold
            // 100, and Bold is chosen.
            const int distance = std::abs (weightOf (face.style) - wanted);
            if (best == nullptr || distance < bestDistance)
            {
                best = &face;
                bestDistance = distance;
            }
        }
        if (best == nullptr)
            return nullptr;

        // Held through creation as well as the read, so two threads asking for the same face
        // cannot both build it.
        const std::lock_guard<std::mutex> lock (mutex);
        auto& slot = typefaces[best - embeddedFaces];
        // A face that could not be created leaves its slot null, so the next request tries again.
        if (slot == nullptr)
        {
            int size = 0;
            if (const char* data = tessel::resources::findNamedResource (best->resource, size); data != nullptr && size > 0)
                slot = juce::Typeface::createSystemTypefaceFor (data, size_t (size));
        }
        return slot;
    }

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)

private:
    static int weightOf (const juce::String& style)
    {
        // Tested before "bold", which "semibold" also contains.
        if (style.containsIgnoreCase ("semibold"))
            return 600;
        if (style.containsIgnoreCase ("bold"))
            return 700;
        return 400;
    }

    std::mutex mutex;
    juce::Typeface::Ptr typefaces[std::size (embeddedFaces)];
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

juce::Typeface::Ptr lookUpTypeface (const juce::Font& font)
{
    if (auto typeface = findEmbeddedTypeface (font.getTypefaceName(), font.getTypefaceStyle()))
        return typeface;
    return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (font);
}
}

juce::Typeface::Ptr findEmbeddedTypeface (const juce::String& family, const juce::String& style)
{
    return EmbeddedTypefaces::getInstance()->find (family, style);
}

void installFontLookup()
{
    // The desktop builds its default look-and-feel on first use, which would reset the
    // hook behind our back: make it exist first.
    juce::LookAndFeel::getDefaultLookAndFeel();

    // Already installed: leaving here keeps the caches, which would otherwise be emptied by every
    // look-and-feel constructed.
    if (juce::juce_getTypefaceForFont == &lookUpTypeface)
        return;
    // The pointer changes before the caches are cleared, so whatever refills them is answered by
    // the new function.
    juce::juce_getTypefaceForFont = &lookUpTypeface;
    juce::Typeface::clearTypefaceCache();
}
}
