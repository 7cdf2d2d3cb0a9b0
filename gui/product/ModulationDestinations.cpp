/*
 * Builds the lists of parameter IDs each modulation source can drive, and finds a list by its
 * menu's parameter ID.
 */
#include "gui/product/ModulationDestinations.h"

namespace tessel::gui::destinations
{
namespace
{
    juce::StringArray listFor (const juce::String& prefix)
    {
        juce::StringArray ids;
        // Each ID is prefix plus suffix, in this order: "ModWheel" and "DriveAmount" give
        // "ModWheelDriveAmount".
        for (const char* suffix : { "DriveAmount", "FilterFreqAmount", "FilterSepAmount", "FilterQAmount", "Osc1TablePosAmount",
                                    "Osc2TablePosAmount", "LFO1TablePosAmount", "LFO2TablePosAmount", "LFO1Rate", "LFO2Rate",
                                    "PitchAmount", "FilterAmount", "AuxAmount" })
            ids.add (prefix + suffix);
        return ids;
    }
}

// Filled during static initialisation, so static initialisers in other source files cannot rely on
// these lists.
const juce::StringArray modWheel = listFor ("ModWheel");
const juce::StringArray aftertouch = listFor ("Aftertouch");
const juce::StringArray expression = listFor ("Expression");
const juce::StringArray velocity = [] {
    auto ids = listFor ("Velocity");
    ids.addArray ({ "KbdVelToAttack", "KbdVelToRelease", "KbdVelToDrive", "KbdVelToFilter" });
    return ids;
}();

const juce::StringArray& forParameter (const juce::String& id)
{
    // Static so that the reference returned for an unknown ID stays valid.
    static const juce::StringArray none;
    if (id == "ModWheelDest")   return modWheel;
    if (id == "AftertouchDest") return aftertouch;
    if (id == "ExpressionDest") return expression;
    if (id == "VelocityDest")   return velocity;
    return none;
}
}
