#pragma once

// The factory bank: every patch's recipe, written by family in the Bank*.cpp files, and
// the curated order in which the browser lists them ("alpha").

#include "tools/zen-factorypatches/PatchRecipe.h"

#include <deque>

namespace tessel::factory
{
// The one vocabulary the bank's metadata uses.
namespace category
{
    inline const char* const bass = "Bass";
    inline const char* const lead = "Lead";
    inline const char* const pad = "Pad";
    inline const char* const keys = "Keys";
    inline const char* const pluck = "Pluck";
    inline const char* const bell = "Bell";
    inline const char* const strings = "Strings";
    inline const char* const brass = "Brass";
    inline const char* const organ = "Organ";
    inline const char* const arp = "Arp";
    inline const char* const chord = "Chord";
    inline const char* const texture = "Texture";
    inline const char* const fx = "FX";
    inline const char* const percussion = "Percussion";
}

class Bank
{
public:
    // types and timbres are comma-separated tags ("Mono,Glide"); the files store each
    // tag followed by a comma.
    PatchRecipe& add (const char* name, const char* category, const char* types, const char* timbres, const char* notes);

    const std::deque<PatchRecipe>& recipes() const noexcept { return patches; }

private:
    std::deque<PatchRecipe> patches;
};

void addBasses (Bank&);
void addLeads (Bank&);
void addPadsAndTextures (Bank&);
void addKeysPlucksAndBells (Bank&);
void addStringsBrassAndOrgans (Bank&);
void addArpsChordsAndPercussion (Bank&);

// Every recipe of the bank, in written order.
Bank makeFactoryBank();

// The whole bank in curated order: element i has "alpha" i + 1. Empty (and a message in
// error) when a name is missing from the curated list's opening or used twice.
std::vector<const PatchRecipe*> curatedOrder (const Bank& bank, std::string& error);
}
