#include "legacy/LegacyPatchConverter.h"

#include "engine/tables/TableIdentifiers.h"
#include "legacy/LegacyNumbers.h"
#include "legacy/LegacyXml.h"
#include "legacy/version2/ZentrovaState.h"
#include "patches/patchfile/PatchIds.h"
#include "patches/patchfile/PatchTree.h"
#include "model/parameters/CurvedParameters.h"
#include "model/tree/Zen_ValueTreeState.h"

#include <cmath>
#include <map>

namespace patchIds = tessel::upb::ids;

namespace
{
    // The second version's parameter set; the parameter tree's header has a record of the
    // same plain name.
    using OldParameter = tessel::legacy::Version2::OldParameter;
    using OldParameterSet = tessel::legacy::Version2::ZentrovaState;

    const juce::Identifier parameterType ("parameter");
    const juce::Identifier& paramType = patchIds::param;
    const juce::Identifier nameId ("name");
    // The old format's parameters spell their value as the current ones do.
    const juce::Identifier& valueId = patchIds::value;
    const juce::Identifier& idId = patchIds::id;
    const juce::Identifier versionId ("version");
    const juce::Identifier userWavesType ("Wavetables");

    // NaN gives 0, like every position the parameters take.
    float clamp01 (float x) noexcept { return x >= 0.0f ? (x > 1.0f ? 1.0f : x) : 0.0f; }

    std::string text (const juce::String& s) { return s.toStdString(); }

    //==============================================================================
    // The old patch as the steps read it: pos(X), the mapped position of the old
    // parameter X (0 when the patch has none), and raw(X), its stored text (empty when
    // none). The first "parameter" of a name counts.
    class OldPatch
    {
    public:
        OldPatch (const juce::ValueTree& mappedRoot, const juce::ValueTree& rawRoot)
        {
            collect (mappedRoot, mapped);
            std::map<juce::String, juce::var> rawValues;
            collect (rawRoot, rawValues);
            for (const auto& [name, value] : rawValues)
                texts.emplace (name, value.toString());
        }

        // The mapped value of the old parameter, or null when the patch has none.
        const juce::var* mappedValue (const juce::String& name) const
        {
            const auto found = mapped.find (name);
            return found != mapped.end() ? &found->second : nullptr;
        }

        float pos (const juce::String& name) const
        {
            const auto* value = mappedValue (name);
            return value != nullptr ? float (double (*value)) : 0.0f;
        }

        juce::String raw (const juce::String& name) const
        {
            const auto found = texts.find (name);
            return found != texts.end() ? found->second : juce::String();
        }

    private:
        static void collect (const juce::ValueTree& root, std::map<juce::String, juce::var>& values)
        {
            for (const auto& child : root.getChildWithName (patchIds::patch))
                if (child.hasType (parameterType))
                    values.emplace (child[nameId].toString(), child[valueId]);
        }

        std::map<juce::String, juce::var> mapped;
        std::map<juce::String, juce::String> texts;
    };

    //==============================================================================
    // The new "parameter_data" by identifier. Writing an identifier the current set does
    // not have does nothing.
    class NewParameters
    {
    public:
        explicit NewParameters (juce::ValueTree data) : tree (std::move (data))
        {
            for (const auto& child : tree)
                byId.emplace (child[idId].toString(), child);
        }

        void set (const juce::String& identifier, const juce::var& value)
        {
            const auto found = byId.find (identifier);
            if (found != byId.end())
                found->second.setProperty (valueId, value, nullptr);
        }

        void set (const juce::String& identifier, float value) { set (identifier, juce::var (double (value))); }

        float get (const juce::String& identifier) const
        {
            const auto found = byId.find (identifier);
            return found != byId.end() ? float (double (found->second[valueId])) : 0.0f;
        }

        juce::ValueTree& getTree() noexcept { return tree; }

    private:
        juce::ValueTree tree;
        std::map<juce::String, juce::ValueTree> byId;
    };

    juce::RangedAudioParameter* currentParameter (Zen_ValueTreeState& parameterTree, const juce::String& identifier)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (parameterTree.getParameter (identifier));
    }

    float rangeValueAt (const juce::RangedAudioParameter& parameter, float position)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (clamp01 (position)));
    }

    OldParameter& oldParameter (OldParameterSet& old, const char* identifier)
    {
        auto* parameter = old.find (identifier);
        jassert (parameter != nullptr);
        return *parameter;
    }

    //==============================================================================
    // Every current parameter at its default position, or at the old patch's position
    // of the same identifier.
    void takeOverParameters (Zen_ValueTreeState& parameterTree, const OldPatch& oldPatch, juce::ValueTree& parameterData)
    {
        const auto current = parameterTree.copyState();
        for (const auto& child : current)
        {
            if (! child.hasType (paramType))
                continue;

            auto copy = child.createCopy();
            const auto identifier = copy[idId].toString();
            if (const auto* parameter = currentParameter (parameterTree, identifier))
                copy.setProperty (valueId, double (parameter->getDefaultValue()), nullptr);
            if (const auto* old = oldPatch.mappedValue (identifier))
                copy.setProperty (valueId, *old, nullptr);
            parameterData.appendChild (copy, nullptr);
        }
    }

    //==============================================================================
    // The old modulation controllers. The second version had three fixed routes (a
    // controller choice and an amount for the filter, the pitch and the aux amount) and
    // two free controllers (source, destination, amount); today every source has its own
    // amount per destination.
    const char* const destinationSuffixes[7] = { "DriveAmount",  "FilterFreqAmount", "FilterSepAmount", "FilterQAmount",
                                                 "PitchAmount", "FilterAmount",     "AuxAmount" };
    const char* const sourcePrefixes[4] = { "ModWheel", "Aftertouch", "Expression", "Velocity" };

    juce::String gridIdentifier (int row, int column)
    {
        return juce::String (sourcePrefixes[column]) + destinationSuffixes[row];
    }

    struct FreeController
    {
        int row, column;
        float amount;   // position
    };

    FreeController freeController (const OldPatch& oldPatch, int number)
    {
        const juce::String prefix = "Controller" + juce::String (number);
        return { juce::jlimit (0, 6, int (std::round (oldPatch.pos (prefix + "Dest") * 6.0f))),
                 juce::jlimit (0, 3, int (std::round (oldPatch.pos (prefix + "Source") * 3.0f))),
                 oldPatch.pos (prefix + "Amount") };
    }

    void convertModulationControllers (const OldPatch& oldPatch, NewParameters& parameters)
    {
        struct Route
        {
            const char* controller;
            const char* amount;
            int row;
            float result[4];
        };

        Route routes[3] = { { "FilterController", "ModToFilter", 5, {} },
                            { "PitchController", "ModToPitch", 4, {} },
                            { "AuxController", "AuxModWheel", 6, {} } };

        const FreeController controllers[2] = { freeController (oldPatch, 1), freeController (oldPatch, 2) };

        for (auto& route : routes)
        {
            // The old controller choices "Mod Wheel", "Expression", "Aftertouch" map to
            // positions 0, 0.5 and 1; their source columns are 0, 2 and 1.
            constexpr int columnOfChoice[3] = { 0, 2, 1 };
            const int column = columnOfChoice[juce::jlimit (0, 2, int (std::round (clamp01 (oldPatch.pos (route.controller)) * 2.0f)))];

            float sum = 2.0f * oldPatch.pos (route.amount) - 1.0f;
            for (const auto& c : controllers)
                if (c.row == route.row && c.column == column)
                    sum += 2.0f * c.amount - 1.0f;

            route.result[column] = (sum + 1.0f) / 2.0f;
        }

        for (const auto& c : controllers)
            parameters.set (gridIdentifier (c.row, c.column), std::min (c.amount, 1.0f));

        // The routes come last and replace the free controllers where they meet.
        for (int column = 0; column < 4; ++column)
            for (const auto& route : routes)
                if (route.result[column] != 0.0f)
                    parameters.set (gridIdentifier (route.row, column), std::min (route.result[column], 1.0f));
    }

    //==============================================================================
    // The twelve old LFO waveforms keep their index among today's thirteen.
    void convertLfoWaveforms (const OldPatch& oldPatch, NewParameters& parameters)
    {
        for (const char* identifier : { "LFO1Waveform", "LFO2Waveform" })
            parameters.set (identifier, std::round (oldPatch.pos (identifier) * 11.0f) / 12.0f);
    }

    // The old sync choices ("Free", "Free-RT", ..., "Midi-RT 4 br") become a sync mode
    // (Free, Lock, Clock, Midi) and the retrigger switch.
    void convertLfoSync (const OldPatch& oldPatch, NewParameters& parameters)
    {
        const std::pair<const char*, const char*> lfos[2] = { { "LFO1Sync", "LFO1Retrigger" }, { "LFO2Sync", "LFO2Retrigger" } };
        for (const auto& [sync, retrigger] : lfos)
        {
            auto t = oldPatch.raw (sync);
            if (t.contains ("RT"))
                parameters.set (retrigger, 1.0f);

            int s = 3;
            if (! t.contains ("br"))
            {
                if (t.containsChar ('-'))
                    t = t.upToFirstOccurrenceOf ("-", false, false);
                s = t == "Free" ? 0 : (t == "Lock" ? 1 : (t == "Clock" ? 2 : 3));
            }
            parameters.set (sync, float (s) / 3.0f);
        }
    }

    // Oscillator 2's transpose (semitones) folds into today's detune of -1200..1200 cents.
    void convertOscillator2Tuning (const OldPatch& oldPatch, NewParameters& parameters, Zen_ValueTreeState& parameterTree)
    {
        const float cents = std::round (oldPatch.pos ("Osc2Transpose") * 14.0f - 7.0f) * 100.0f
                          + std::round (oldPatch.pos ("Osc2Detune") * 100.0f - 50.0f);

        if (const auto* detune = currentParameter (parameterTree, "Osc2Detune"))
        {
            const auto& range = detune->getNormalisableRange();
            parameters.set ("Osc2Detune", (cents - range.start) / (range.end - range.start));
        }
    }

    void convertDelay (const OldPatch& oldPatch, NewParameters& parameters, OldParameterSet& old)
    {
        // The old delay level scaled both mixes.
        const float level = oldPatch.pos ("DelayLevel");
        parameters.set ("DelayMixLeft", oldPatch.pos ("DelayMixLeft") * level);
        parameters.set ("DelayMixRight", oldPatch.pos ("DelayMixRight") * level);

        // One switch turned all effects on or off.
        if (oldPatch.pos ("EffectActive") == 0.0f)
            for (const char* identifier : { "ChorusState", "DelayState", "ReverbState" })
                parameters.set (identifier, 0.0f);

        // Lengths were counted in units of a beat at the delay's own tempo; today they are
        // milliseconds, 125..4000.
        auto oldValue = [&] (const char* identifier) {
            return oldParameter (old, identifier).rangeValueAt (oldPatch.pos (identifier));
        };

        float tempo = oldValue ("DelayTempo");
        if (tempo == 16.0f)
            tempo = 120.0f;
        const float units = std::round (oldValue ("DelayUnits"));

        for (const char* identifier : { "DelayLengthLeft", "DelayLengthRight" })
        {
            const float ms = (oldValue (identifier) / units) * (60000.0f / tempo);
            parameters.set (identifier, (ms - 125.0f) / 3875.0f);
        }
    }

    //==============================================================================
    // Every value so far is a position; each becomes a value in its parameter's own range.
    // The auxiliary amounts take the range that the auxiliary destination gives them.
    void positionsToValues (NewParameters& parameters, Zen_ValueTreeState& parameterTree, OldParameterSet& old)
    {
        int auxMode = 0;
        if (const auto* destination = currentParameter (parameterTree, "AuxModDestination"))
            auxMode = int (rangeValueAt (*destination, parameters.get ("AuxModDestination")));

        auto& oldAuxAmount = oldParameter (old, "AuxModAmount");
        oldAuxAmount.setMode (auxMode);

        for (auto child : parameters.getTree())
        {
            const auto* parameter = currentParameter (parameterTree, child[idId].toString());
            if (parameter == nullptr)
                continue;

            const float position = clamp01 (float (double (child[valueId])));
            const float value = dynamic_cast<const Zen_AuxModParameter*> (parameter) != nullptr
                                  ? oldAuxAmount.rangeValueAt (position)
                                  : rangeValueAt (*parameter, position);
            child.setProperty (valueId, double (value), nullptr);
        }
    }

    // From here on, values are in the parameters' own units.

    void convertTempo (const OldPatch& oldPatch, NewParameters& parameters, OldParameterSet& old)
    {
        auto& tempo = oldParameter (old, "Tempo");
        tempo.setSyncMode (false);
        auto valueOf = [&tempo] (const juce::String& t) { return tempo.rangeValueAt (tempo.getValueForTextString (text (t))); };

        const auto source = oldPatch.raw ("TempoExternal");
        const auto t = oldPatch.raw ("Tempo");
        const bool external = source == "External";

        float repeatRate;
        if (external)
        {
            repeatRate = valueOf (t);
        }
        else
        {
            // The value that reads back as the stored tempo. (Patches store values on the
            // parameter's linear range; the tempo's curve value, the bpm itself, would
            // load as a far slower tempo: 140 bpm as 30.)
            parameters.set ("Tempo", valueOf (t));
            repeatRate = valueOf ("4i");
        }
        parameters.set ("EnvRepeatRate", repeatRate);

        const auto sync1 = oldPatch.raw ("LFO1Sync"), sync2 = oldPatch.raw ("LFO2Sync");
        const auto triggering = oldPatch.raw ("Triggering");
        if (external || (! sync1.contains ("Clock") && ! sync2.contains ("Clock") && (triggering == "Single" || triggering == "Mult")))
            parameters.set ("Tempo", valueOf ("120.00f"));

        parameters.set ("ArpeggioRate", repeatRate);

        if (sync1 == "Free")
            parameters.set ("LFO1Sync", 0.0f);
        else if (sync1 == "Lock")
            parameters.set ("LFO1Sync", 1.0f);
    }

    // Under MIDI sync the old rate's position read as a count of cycles per bar (1..64),
    // which the "br" choices divided by 2, 3 or 4; today's rate reads its position in
    // synced mode as 0.125..64 cycles per bar.
    void convertMidiSyncedRates (const OldPatch& oldPatch, NewParameters& parameters, OldParameterSet& old)
    {
        const std::pair<const char*, const char*> lfos[2] = { { "LFO1Rate", "LFO1Sync" }, { "LFO2Rate", "LFO2Sync" } };
        for (const auto& [rateId, syncId] : lfos)
        {
            if (int (parameters.get (syncId)) <= 2)
                continue;

            auto& rate = oldParameter (old, rateId);
            rate.setValue (rate.getNormalisableRange().convertTo0to1 (parameters.get (rateId)));
            auto count = float (rate.getSyncValue());

            const auto t = oldPatch.raw (syncId);
            if (t.contains ("br"))
            {
                auto& sync = oldParameter (old, syncId);
                const int choice = int (std::round (sync.rangeValueAt (sync.getValueForTextString (text (t)))));
                if (choice == 8)
                    count /= 2.0f;
                else if (choice == 9)
                    count /= 3.0f;
                else if (choice == 10)
                    count /= 4.0f;
            }

            parameters.set (rateId, rate.rangeValueAt (clamp01 ((count - 0.125f) / 63.875f)));
        }
    }

    //==============================================================================
    // The two user waves, drawn from the old patch's 24 harmonic levels each.
    juce::ValueTree buildUserWaves (const OldPatch& oldPatch)
    {
        juce::ValueTree waves (userWavesType);
        for (int w = 1; w <= 2; ++w)
        {
            int levels[24];
            for (int h = 1; h <= 24; ++h)
            {
                const auto identifier = "W" + juce::String (w) + (h == 1 ? juce::String ("Fund") : "Hr" + juce::String (h).paddedLeft ('0', 2));
                levels[h - 1] = tessel::legacy::parseLeadingInt (text (oldPatch.raw (identifier)));
            }
            waves.appendChild (LegacyPatchConverter::createUserWaveTable (levels), nullptr);
        }
        return waves;
    }

    // Both oscillators could play either user wave; today each oscillator has its own
    // wavetable, so the wave an oscillator played goes to its table.
    void placeUserWaves (juce::ValueTree& waves, const juce::String& osc1, const juce::String& osc2)
    {
        auto table1 = waves.getChild (0), table2 = waves.getChild (1);
        if (table1.isEquivalentTo (table2))
            return;

        if (osc1 == "User Wave 2" && osc2 == "User Wave 1")
            waves.moveChild (1, 0, nullptr);
        else if (osc1 == "User Wave 2")
            table1.copyPropertiesAndChildrenFrom (table2, nullptr);
        else if (osc2 == "User Wave 1")
            table2.copyPropertiesAndChildrenFrom (table1, nullptr);
    }

    void convertOscillatorWaveforms (const OldPatch& oldPatch, NewParameters& parameters, OldParameterSet& old)
    {
        for (const char* identifier : { "Osc1Waveform", "Osc2Waveform" })
        {
            const auto t = oldPatch.raw (identifier);
            int choice;
            if (t == "User Wave 1" || t == "User Wave 2")
            {
                choice = 10;   // "Wavetable (WT)"
            }
            else if (t == "Audio Input")
            {
                choice = 0;
            }
            else
            {
                auto& waveform = oldParameter (old, identifier);
                choice = int (std::round (waveform.rangeValueAt (waveform.getValueForTextString (text (t)))));
            }
            parameters.set (identifier, juce::var (choice));
        }
    }
}

//==============================================================================
LegacyPatchConverter::LegacyPatchConverter (Zen_PatchManager& manager, Zen_ValueTreeState& tree, tessel::TableSet*)
    : LegacyPatchConverter (tree)
{
    patchManager = &manager;
}

LegacyPatchConverter::LegacyPatchConverter (Zen_ValueTreeState& tree)
    : parameterTree (tree), oldParameters (std::make_unique<OldParameterSet>())
{
}

LegacyPatchConverter::~LegacyPatchConverter() = default;

juce::ValueTree LegacyPatchConverter::convert (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    auto& old = *oldParameters;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    const auto mapped = tessel::legacy::readLegacyPatch (old, file, true);
    if (! mapped.isValid())
        return {};

    const auto raw = tessel::legacy::readLegacyPatch (old, file, false);
    if (! raw.isValid())
        return {};

    const OldPatch oldPatch (mapped, raw);
    auto patch = tessel::upb::createEmptyPatch();

    auto metadata = patch.getChildWithName (patchIds::metadata);
    auto name = mapped.getChildWithName (patchIds::patch)[nameId].toString();
    if (name.isEmpty())
        name = file.getFileNameWithoutExtension();
    metadata.setProperty (patchIds::name, name, nullptr);
    metadata.setProperty (versionId, mapped[versionId].toString(), nullptr);
    metadata.setProperty (patchIds::collection, "User", nullptr);

    auto parameterData = patch.getChildWithName (patchIds::parameterData);
    takeOverParameters (parameterTree, oldPatch, parameterData);

    const auto chords = mapped.getChildWithName (patchIds::chords);
    if (chords.isValid())
        patch.appendChild (chords.createCopy(), nullptr);

    NewParameters parameters (parameterData);
    convertModulationControllers (oldPatch, parameters);
    convertLfoWaveforms (oldPatch, parameters);
    convertLfoSync (oldPatch, parameters);
    convertOscillator2Tuning (oldPatch, parameters, parameterTree);
    convertDelay (oldPatch, parameters, old);
    parameters.set ("BendRangeUp", oldPatch.pos ("BendAmount"));
    parameters.set ("BendRangeDown", oldPatch.pos ("BendAmount"));

    positionsToValues (parameters, parameterTree, old);

    parameters.set ("FilterSep", tessel::legacy::parseParameterNumber (text (oldPatch.raw ("FilterSep"))));
    convertTempo (oldPatch, parameters, old);
    convertMidiSyncedRates (oldPatch, parameters, old);

    auto userWaves = buildUserWaves (oldPatch);
    placeUserWaves (userWaves, oldPatch.raw ("Osc1Waveform"), oldPatch.raw ("Osc2Waveform"));
    convertOscillatorWaveforms (oldPatch, parameters, old);

    const auto lfoTable = createDefaultLineSources();
    juce::ValueTree wavetableData (patchIds::wavetableData);
    wavetableData.appendChild (userWaves.getChild (0).createCopy(), nullptr);
    wavetableData.appendChild (userWaves.getChild (1).createCopy(), nullptr);
    wavetableData.appendChild (lfoTable.createCopy(), nullptr);
    wavetableData.appendChild (lfoTable, nullptr);
    patch.appendChild (wavetableData, nullptr);
    return patch;
}
