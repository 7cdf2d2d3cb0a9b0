#pragma once

// One parameter of the product's second version, rebuilt only to convert: it turns the
// texts that old patches stored into positions 0..1 of its own range, and positions back
// into values in its units. It is never registered with a host or a parameter tree.
//
// The conversions are those of the parameter classes the second version used (choice,
// integer, mix, switch, linear, volume, logarithmic, tempo-syncable, modal and spline
// parameters), with the class chosen per record of the parameter table. Every text
// conversion gives a position in 0..1.
//
// Thread: owned by one import job; the mode, the sync switch and the stored value are
// plain fields that the converter sets before each use.

#include "legacy/version2/ParameterTable.h"
#include "model/parameters/ParameterCurves.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace tessel::legacy::Version2
{
    class OldParameter
    {
    public:
        explicit OldParameter (ParameterRecord record);

        int getIndex() const noexcept { return record.index; }
        const std::string& getIdentifier() const noexcept { return record.identifier; }
        const std::string& getDisplayName() const noexcept { return record.displayName; }
        const std::string& getShortName() const noexcept { return record.shortName; }
        ParameterClass getClass() const noexcept { return record.kind; }
        const ParameterRecord& getRecord() const noexcept { return record; }

        // The unit: the current mode's for a modal parameter, the sync unit while a
        // tempo-syncable parameter is synced.
        std::string getUnit() const;

        int getNumChoices() const noexcept { return int (record.choices.size()); }
        const std::string& getChoice (int choiceIndex) const { return record.choices.at (std::size_t (choiceIndex)); }

        // Text stored by the second version to a position 0..1 (the class's own reader).
        float getValueForTextString (std::string_view text) const;

        // The framework range: linear over the bounds (for a modal parameter, the current
        // mode's), with integer conversions and snapping for the integer and choice classes.
        const juce::NormalisableRange<float>& getNormalisableRange() const noexcept { return range; }

        // The range's value at a position: clamped to 0..1, converted, snapped to the step.
        float rangeValueAt (float position) const;

        // The plain value at a position as the class computes it: rounded to the decimals,
        // on the logarithmic curve for the logarithmic classes, on the spline for the spline
        // class. For the integer and choice classes it is rangeValueAt.
        float convertToPlain (float position) const;

        // The stored position (0 after construction; set by the converter).
        float getValue() const noexcept { return value; }
        void setValue (float position) noexcept { value = position; }

        // Tempo-syncable class: the synced count at the stored position,
        // sync minimum + truncate(position x (sync maximum - sync minimum) + 0.5).
        int getSyncValue() const noexcept;
        bool isSynced() const noexcept { return synced; }
        void setSyncMode (bool shouldBeSynced) noexcept { synced = shouldBeSynced; }

        // Modal class: selects one record of the mode table (clamped to the table);
        // range, unit and decimals follow it. The stored position is kept.
        void setMode (int mode);
        int getMode() const noexcept { return modeIndex; }

    private:
        float roundToDecimals (float x) const noexcept;
        float logCurve (float position) const;
        float spline (float x) const noexcept;
        float readLogarithmic (std::string_view text) const;
        float readSpline (std::string_view text) const;
        float readInteger (std::string_view text) const;
        void setDecimals (int decimals);

        ParameterRecord record;
        juce::NormalisableRange<float> range;

        float minimum = 0.0f, span = 1.0f;
        float scale = 1.0f, quantum = 1.0f, tolerance = 0.005f;
        ParameterCurves::LogCurve logarithmic;   // the logarithmic classes only
        int modeIndex = 0;
        bool synced = false;
        float value = 0.0f;
    };
}
