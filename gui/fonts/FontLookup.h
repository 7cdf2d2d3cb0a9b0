#pragma once

// Finds the interface's two families, "Oswald" and "Sintony", by name.
//
// The fonts are compiled into the program (resources/fonts). On Linux the framework only
// resolves family names against font files it found on disk, so a typeface made from
// memory is never found by name. The framework asks one function pointer for every
// typeface it has not cached; installFontLookup points it at ours, which answers the
// embedded families (closest weight: "Bold", "SemiBold" or "Regular") and hands every
// other name to the default look-and-feel, as the framework would.
//
// Every framework look-and-feel's constructor points that function back at the
// framework's own, so our look-and-feels call installFontLookup in their constructors;
// anything else that builds a plain framework look-and-feel after them calls it again.
// Re-installing drops the framework's typeface and glyph caches, which may hold a
// fallback face answered for our names in the meantime.
//
// Thread-safe: the framework looks typefaces up on whichever thread draws text.

#include <juce_graphics/juce_graphics.h>

namespace tessel::gui
{
// Makes "Oswald" and "Sintony" resolvable by family name from now on. Message thread.
void installFontLookup();

// The embedded typeface of the family closest to the style ("Bold", "SemiBold",
// "Regular"; italic is ignored), or null when the family is not one of ours or its font
// data is missing.
juce::Typeface::Ptr findEmbeddedTypeface (const juce::String& family, const juce::String& style);

// A plain font of the family at the height, as the look-and-feels request them.
inline juce::Font familyFont (const char* family, float height)
{
    return juce::Font (family, height, juce::Font::plain);
}
}
