#pragma once

// The sound records of instances of the built plug-in, as a VST3 test host reads them
// (processor/plugin/SoundRecordAccess.h), and the account of where two instances that
// played the same notes part: the first block, from a given one on, where what their
// sound depends on differs (the values their engine and effects were given, the notes,
// the effects' clearing), with the history of each value that differs, every patch load
// and effects reset, and what each instance held then.
//
// Read only while the instances are quiet (no block running, no load under way).

#include "engine/events/EventCodes.h"
#include "engine/events/SoundRecord.h"
#include "model/parameterset/ParameterNames.h"
#include "processor/plugin/SoundRecordAccess.h"
#include "tests/plugin/Vst3Component.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tessel::test
{
// The record of an instance, or null when its component offers none.
inline const SoundRecord* soundRecordOf (juce::AudioPluginInstance& instance)
{
    auto* const component = componentOf (instance);
    if (component == nullptr)
        return nullptr;

    Steinberg::TUID asked {};
    std::memcpy (asked, plugin::SoundRecordAccess::iid, sizeof (asked));
    void* found = nullptr;
    if (component->queryInterface (asked, &found) != Steinberg::kResultOk || found == nullptr)
        return nullptr;
    return &static_cast<const plugin::SoundRecordAccess*> (found)->record();
}

// The patch changes the instance's listeners were told of so far, with the thread that
// told each (SoundRecord::Thread).
inline std::vector<int> patchChangesTold (const SoundRecord& record)
{
    std::vector<int> threads;
    for (int i = 0; i < record.size(); ++i)
        if (SoundRecord::Entry e; record.read (i, e) && e.kind == SoundRecord::Kind::PatchChanged)
            threads.push_back (e.where);
    return threads;
}

namespace soundrecords
{
    using Kind = SoundRecord::Kind;

    std::string describe (const SoundRecord::Entry& e);

    // One instance's record, by block.
    struct Blocks
    {
        explicit Blocks (const SoundRecord& record)
        {
            for (int i = 0; i < record.size(); ++i)
            {
                SoundRecord::Entry e;
                if (! record.read (i, e))
                {
                    ++unreadable;
                    continue;
                }
                entries.push_back (e);
                last = std::max (last, e.block);
            }
            full = record.isFull();
        }

        // The value a queue's consumer was last given for a parameter, after block `block`
        // (queue, code) -> value.
        std::map<std::pair<int, int>, int> valuesAfter (std::uint32_t block) const
        {
            std::map<std::pair<int, int>, int> values;
            for (const auto& e : entries)
                if (e.block <= block && e.kind == Kind::Served && isValue (e.code))
                    values[{ e.where, e.code }] = e.value;
            return values;
        }

        // What happened in the block besides values: the notes, markers and resets served,
        // and the clearing of the tails, in order (the rows they came from aside).
        std::vector<SoundRecord::Entry> happeningsIn (std::uint32_t block) const
        {
            std::vector<SoundRecord::Entry> out;
            for (const auto& e : entries)
                if (e.block == block && ((e.kind == Kind::Served && ! isValue (e.code)) || e.kind == Kind::TailsCleared))
                    out.push_back (e);
            return out;
        }

        static bool sameHappenings (const std::vector<SoundRecord::Entry>& a, const std::vector<SoundRecord::Entry>& b)
        {
            return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y)
            {
                return std::tie (x.kind, x.where, x.code, x.value) == std::tie (y.kind, y.where, y.code, y.value);
            });
        }

        static bool isValue (int code) { return code >= 0 && code < ParamIndex::NumIndexed; }

        std::vector<SoundRecord::Entry> entries;
        std::uint32_t last = 0;
        int unreadable = 0;
        bool full = false;
    };

    inline std::string queueName (int queue)
    {
        static const char* const names[] = { "amplifier", "parameter", "keyboard", "note", "effects" };
        return queue >= 0 && queue < 5 ? names[queue] : "?";
    }

    inline std::string threadName (int thread)
    {
        static const char* const names[] = { "audio", "message", "other" };
        return thread >= 0 && thread < 3 ? names[thread] : "?";
    }

    inline std::string codeName (int code)
    {
        if (Blocks::isValue (code))
            return ParameterSet::names[code].identifier;
        switch (code)
        {
            case EventCode::PatchLoading:      return "PatchLoading";
            case EventCode::ChordMemoryReload: return "ChordMemoryReload";
            case EventCode::EffectsReset:      return "EffectsReset";
            default:                           break;
        }
        std::ostringstream s;
        if (EventCode::family (code) == 1)
            s << "note " << EventCode::noteOf (code);
        else
            s << "code " << code;
        return s.str();
    }

    inline std::string valueText (int value)
    {
        float f;
        std::memcpy (&f, &value, sizeof (f));
        std::ostringstream s;
        s << value << " (" << f << ")";
        return s.str();
    }

    inline std::string describe (const SoundRecord::Entry& e)
    {
        std::ostringstream s;
        s << "block " << e.block << ": ";
        switch (e.kind)
        {
            case Kind::BlockStart:     s << "start"; break;
            case Kind::Served:         s << queueName (e.where) << " row " << int (e.row) << " " << codeName (e.code) << " = " << e.value; break;
            case Kind::HeldValue:      s << "held " << codeName (e.code) << " = " << valueText (e.value); break;
            case Kind::PatchBegins:    s << "patch begins (" << threadName (e.where) << " thread)"; break;
            case Kind::PatchChanged:   s << "patch changed (" << threadName (e.where) << " thread" << (e.value != 0 ? ", effects cleared at the tick" : "") << ")"; break;
            case Kind::ResetAsked:     s << "effects reset asked (" << threadName (e.where) << " thread)"; break;
            case Kind::TailsCleared:   s << "echo and reverb cleared at sample " << e.value; break;
            case Kind::TablePublished: s << "table " << e.code << " published (" << e.value << ")"; break;
            case Kind::Dropped:        s << "events dropped so far: " << e.value; break;
        }
        return s.str();
    }

    // The entries of the kinds that tell loads, resets, tables and drops.
    inline void listMilestones (std::ostringstream& out, const Blocks& blocks)
    {
        for (const auto& e : blocks.entries)
            if (e.kind == Kind::PatchBegins || e.kind == Kind::PatchChanged || e.kind == Kind::ResetAsked
                || e.kind == Kind::TailsCleared || e.kind == Kind::TablePublished || e.kind == Kind::Dropped
                || (e.kind == Kind::Served && e.code == EventCode::PatchLoading))
                out << "    " << describe (e) << "\n";
    }

    // Every value the queue's consumer was given for the code, and what the instance held.
    inline void listHistory (std::ostringstream& out, const Blocks& blocks, int queue, int code)
    {
        int shown = 0;
        for (const auto& e : blocks.entries)
            if ((e.kind == Kind::Served && e.where == queue && e.code == code) || (e.kind == Kind::HeldValue && e.code == code))
                if (++shown <= 16)
                    out << "      " << describe (e) << "\n";
        if (shown > 16)
            out << "      (" << shown - 16 << " more)\n";
    }
}

// Where the records of two instances that played the same notes part, from block
// `fromBlock` on; empty when they do not.
inline std::string whereSoundRecordsPart (const SoundRecord& first, const SoundRecord& second, const char* firstName,
                                          const char* secondName, std::uint32_t fromBlock)
{
    using namespace soundrecords;
    const Blocks a (first), b (second);

    std::ostringstream out;
    for (std::uint32_t block = fromBlock; block <= std::max (a.last, b.last); ++block)
    {
        const auto valuesA = a.valuesAfter (block), valuesB = b.valuesAfter (block);
        const auto happenedA = a.happeningsIn (block), happenedB = b.happeningsIn (block);
        if (valuesA == valuesB && Blocks::sameHappenings (happenedA, happenedB))
            continue;

        out << "what the sound depends on parts at block " << block << " (from block " << fromBlock << " on):\n";
        std::vector<std::pair<int, int>> apart;
        for (const auto* values : { &valuesA, &valuesB })
            for (const auto& [key, value] : *values)
            {
                const auto inA = valuesA.find (key), inB = valuesB.find (key);
                const bool differ = inA == valuesA.end() || inB == valuesB.end() || inA->second != inB->second;
                if (differ && std::find (apart.begin(), apart.end(), key) == apart.end())
                    apart.push_back (key);
            }
        for (const auto& [queue, code] : apart)
        {
            const auto show = [&] (const std::map<std::pair<int, int>, int>& values)
            {
                const auto at = values.find ({ queue, code });
                return at != values.end() ? valueText (at->second) : std::string ("never given");
            };
            out << "  " << queueName (queue) << " queue " << codeName (code) << ": " << firstName << " " << show (valuesA) << ", "
                << secondName << " " << show (valuesB) << "\n";
            for (const auto& [name, blocks] : { std::pair { firstName, &a }, std::pair { secondName, &b } })
            {
                out << "    " << name << ":\n";
                listHistory (out, *blocks, queue, code);
            }
        }
        if (! Blocks::sameHappenings (happenedA, happenedB))
            for (const auto& [name, happened] : { std::pair { firstName, &happenedA }, std::pair { secondName, &happenedB } })
            {
                out << "  " << name << " in that block:";
                for (const auto& h : *happened)
                    out << " [" << describe (h) << "]";
                out << "\n";
            }
        break;
    }
    if (out.tellp() == 0)
        return {};

    for (const auto& [name, blocks] : { std::pair { firstName, &a }, std::pair { secondName, &b } })
    {
        out << "  " << name << "'s loads, resets, tables and drops" << (blocks->full ? " (record full)" : "")
            << (blocks->unreadable > 0 ? " (entries not ready: " + std::to_string (blocks->unreadable) + ")" : "") << ":\n";
        listMilestones (out, *blocks);
    }
    return out.str();
}
}
