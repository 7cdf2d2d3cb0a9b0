/*
 * Walks an index from zero to the count and picks each property by modular steps through fixed
 * word tables, so no random source is involved. Each entry becomes a child of one tree, which the
 * caller receives. Only the alpha numbering carries state from one entry to the next.
 */
#pragma once

// A metadata library of made-up patches for pictures and benchmarks: plausible names,
// authors, collections, categories, types, timbres and notes, some favourites, and the
// curated order on the first factory patches. Entries only: the paths name files in the
// given folder that are never written. Deterministic for a count.

#include <juce_data_structures/juce_data_structures.h>

namespace tessel::testkit
{
// A count of zero or less gives a root without children.
inline juce::ValueTree generatePatchLibrary (int count, const juce::File& folder)
{
    // The table lengths are repeated as literal moduli in the loop, so adding or removing a word
    // means changing its modulus too.
    static const char* const adjectives[] = { "Glass", "Deep", "Velvet", "Rusty", "Solar", "Hollow", "Frozen", "Neon",
                                              "Dusty", "Silver", "Broken", "Warm", "Distant", "Liquid", "Iron", "Soft" };
    static const char* const nouns[] = { "Bells", "Sub", "Choir", "Strings", "Pluck", "Drone", "Brass", "Keys", "Arp",
                                         "Sweep", "Pulse", "Organ", "Wind", "Lead", "Bass", "Pad" };
    static const char* const authors[] = { "Tessel", "Mia Roth", "Ole Sand", "Kai Mercer", "Juno Vale" };
    static const char* const collections[] = { "Factory", "Analog Classics", "Cinematic", "Motion", "User" };
    static const char* const categories[] = { "Bass", "Lead", "Pad", "Keys", "Pluck", "FX", "Arp", "Sequence", "Strings",
                                              "Brass" };
    static const char* const types[] = { "Mono", "Poly", "Chord", "Sweep", "Evolving", "Percussive", "Stab", "Drone" };
    static const char* const timbres[] = { "Bright", "Dark", "Warm", "Metallic", "Airy", "Gritty", "Clean", "Wide" };
    static const char* const notes[] = { "Mod wheel opens the filter.",
                                         "Aftertouch adds vibrato; macro 1 brings in the noise layer.",
                                         "Play low and hold. Macro 2 lengthens the tail.", "" };

    juce::ValueTree library ("MD_LIB");
    int alpha = 1;
    for (int i = 0; i < count; ++i)
    {
        // 7 is coprime to 16, so 16 successive entries use every adjective; i / 16 then shifts the
        // nouns, giving 256 distinct pairs. Entry 0 is "Glass Bells", 16 "Glass Sub", and 256
        // repeats the first pair as "Glass Bells 2".
        const auto name = juce::String (adjectives[(i * 7) % 16]) + " " + nouns[(i * 5 + i / 16) % 16]
                          + (i >= 256 ? " " + juce::String (i / 256 + 1) : juce::String());
        // Runs of three entries share a collection, so Factory returns every 15 entries.
        const auto collection = juce::String (collections[(i / 3) % 5]);
        juce::ValueTree entry ("Patch");
        entry.setProperty ("name", name, nullptr)
             .setProperty ("author", authors[(i * 3) % 5], nullptr)
             .setProperty ("collection", collection, nullptr)
             .setProperty ("category", categories[(i * 11) % 10], nullptr)
             .setProperty ("notes", notes[i % 4], nullptr)
             .setProperty ("favourite", (i % 9 == 4) ? 1 : 0, nullptr)
             .setProperty ("types0", types[i % 8], nullptr)
             .setProperty ("timbres0", timbres[(i * 3) % 8], nullptr)
             .setProperty ("path", folder.getChildFile (collection).getChildFile (name + " " + juce::String (i) + ".xml")
                                       .getFullPathName(), nullptr);
        // The offset of 3 keeps the second type different from the first: entry 1 gets Poly and
        // Evolving.
        if (i % 4 == 1)
            entry.setProperty ("types1", types[(i + 3) % 8], nullptr);
        // The two timbre indices would match only if 2i were 5 modulo 8, which is impossible.
        if (i % 5 == 2)
            entry.setProperty ("timbres1", timbres[(i + 5) % 8], nullptr);
        // Numbers run from 1 without gaps; the fortieth falls on entry 195.
        if (collection == "Factory" && alpha <= 40)
            entry.setProperty ("alpha", alpha++, nullptr);
        library.appendChild (entry, nullptr);
    }
    return library;
}
}
