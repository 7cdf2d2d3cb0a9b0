// Reads a standard MIDI file (format 0, 1 or 2, musical or timecode division, an optional
// RIFF wrapper) into timed channel messages.
//
// The file's own order is kept for events at the same time: a note that starts and ends
// on one tick arrives as note-on then note-off, and the instrument plays it as a note that
// ends at once. (The framework's reader puts note-offs first at equal times, which would
// leave such a note sounding for ever, and the file's order is gone by the time it
// returns, so no later sort can restore it.) Across tracks, equal times keep the track
// order.
//
// The file comes from outside: it must be a regular file of at most maxFileBytes, every
// length is checked against the bytes that are there, and a malformed file is refused
// with one line rather than read in part.

#include "tools/zen-render/OfflineRender.h"
#include "platform/RegularFileReader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

namespace tessel::render
{
namespace
{
    constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    // A bounded view over the file's bytes; any read past the end marks it failed.
    struct ByteReader
    {
        const std::uint8_t* data;
        size_t size;
        size_t position = 0;
        bool failed = false;

        bool atEnd() const { return position >= size; }

        std::uint8_t byte()
        {
            if (position >= size)
            {
                failed = true;
                return 0;
            }
            return data[position++];
        }

        std::uint32_t bigEndian (int bytes)
        {
            std::uint32_t value = 0;
            for (int i = 0; i < bytes; ++i)
                value = (value << 8) | byte();
            return value;
        }

        std::uint32_t littleEndian32()
        {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value |= static_cast<std::uint32_t> (byte()) << (8 * i);
            return value;
        }

        // A variable-length quantity: at most four bytes, seven bits each.
        std::uint32_t variableLength()
        {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto b = byte();
                value = (value << 7) | (b & 0x7fu);
                if ((b & 0x80u) == 0)
                    return value;
            }
            failed = true;
            return 0;
        }

        void skip (size_t bytes)
        {
            if (bytes > size - std::min (position, size))
            {
                failed = true;
                position = size;
                return;
            }
            position += bytes;
        }
    };

    struct TickedMessage
    {
        std::uint64_t tick = 0;
        juce::MidiMessage message;
    };

    // Channel messages of one track chunk with their absolute ticks; tempo changes
    // (microseconds per quarter note) go into tempos. False on a malformed track.
    bool readTrack (ByteReader track, std::vector<TickedMessage>& messages, std::map<std::uint64_t, std::uint32_t>& tempos,
                    std::uint64_t& lastTick)
    {
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        while (! track.atEnd())
        {
            tick += track.variableLength();
            std::uint8_t status = track.byte();
            if (track.failed)
                return false;
            lastTick = std::max (lastTick, tick);

            if (status == 0xff)
            {
                const auto type = track.byte();
                const auto length = track.variableLength();
                if (track.failed || length > track.size - track.position)
                    return false;
                if (type == 0x51 && length == 3)
                    tempos[tick] = track.bigEndian (3);
                else
                    track.skip (length);
                if (type == 0x2f)
                    return ! track.failed;
                continue;
            }
            if (status == 0xf0 || status == 0xf7)
            {
                track.skip (track.variableLength());
                runningStatus = 0;
                if (track.failed)
                    return false;
                continue;
            }

            std::uint8_t first = 0;
            if (status < 0x80)
            {
                if (runningStatus == 0)
                    return false;
                first = status;
                status = runningStatus;
            }
            else if (status >= 0xf0)
                return false;   // system messages have no place in a track
            else
            {
                runningStatus = status;
                first = track.byte();
            }

            const int kind = status >> 4;
            const bool twoDataBytes = kind != 0xc && kind != 0xd;
            const std::uint8_t second = twoDataBytes ? track.byte() : 0;
            if (track.failed || first > 0x7f || second > 0x7f)
                return false;
            messages.push_back ({ tick, twoDataBytes ? juce::MidiMessage (status, first, second) : juce::MidiMessage (status, first) });
        }
        return ! track.failed;
    }

    // Converts ticks to seconds through the tempo map (musical division) or the frame rate
    // (timecode division).
    class TickClock
    {
    public:
        TickClock (std::uint16_t division, const std::map<std::uint64_t, std::uint32_t>& tempoChanges)
        {
            if ((division & 0x8000) != 0)
            {
                const int framesPerSecond = -static_cast<std::int8_t> (division >> 8);
                const double frames = framesPerSecond == 29 ? 29.97 : framesPerSecond;
                secondsPerTimecodeTick = 1.0 / (frames * (division & 0xff));
                return;
            }
            ticksPerQuarter = division;
            double seconds = 0.0;
            std::uint64_t tick = 0;
            std::uint32_t tempo = 500000;   // 120 quarter notes a minute until the file says otherwise
            for (const auto& [changeTick, changeTempo] : tempoChanges)
            {
                seconds += secondsFor (changeTick - tick, tempo);
                tick = changeTick;
                tempo = changeTempo;
                segments.push_back ({ tick, seconds, tempo });
            }
        }

        double seconds (std::uint64_t tick) const
        {
            if (secondsPerTimecodeTick > 0.0)
                return static_cast<double> (tick) * secondsPerTimecodeTick;
            // The last tempo change at or before the tick (segments are in tick order).
            const auto after = std::upper_bound (segments.begin(), segments.end(), tick,
                                                 [] (std::uint64_t t, const Segment& s) { return t < s.tick; });
            const Segment from = after == segments.begin() ? Segment { 0, 0.0, 500000 } : *std::prev (after);
            return from.seconds + secondsFor (tick - from.tick, from.tempo);
        }

    private:
        struct Segment
        {
            std::uint64_t tick;
            double seconds;
            std::uint32_t tempo;
        };

        double secondsFor (std::uint64_t ticks, std::uint32_t tempo) const
        {
            return static_cast<double> (ticks) * tempo / (1.0e6 * ticksPerQuarter);
        }

        double secondsPerTimecodeTick = 0.0;
        double ticksPerQuarter = 480.0;
        std::vector<Segment> segments;
    };

    bool isChunk (const ByteReader& r, const char* name)
    {
        return r.size - r.position >= 4 && std::equal (name, name + 4, r.data + r.position);
    }
}

bool readMidiFile (const juce::File& file, std::vector<TimedMessage>& messages, double& length, std::string& error)
{
    if (file.isDirectory())
    {
        error = "--midi names a folder, not a MIDI file: " + file.getFullPathName().toStdString();
        return false;
    }
    if (! file.existsAsFile())
    {
        error = "no such MIDI file: " + file.getFullPathName().toStdString();
        return false;
    }
    const auto notReadable = [&] (const juce::String& reason = {})
    {
        error = "not a readable MIDI file: " + file.getFullPathName().toStdString();
        if (reason.isNotEmpty())
            error += " (" + reason.toStdString() + ")";
        return false;
    };

    // Regular files within the cap only: a FIFO or a device is refused at once.
    juce::MemoryBlock bytes;
    if (juce::String reason; ! platform::readRegularFile (file, maxFileBytes, bytes, &reason))
        return notReadable (reason);
    ByteReader reader { static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize() };

    // A RIFF wrapper holds the standard file as its "data" chunk.
    if (isChunk (reader, "RIFF"))
    {
        reader.skip (12);
        while (! reader.failed && ! reader.atEnd() && ! isChunk (reader, "data"))
        {
            reader.skip (4);
            const auto chunkLength = reader.littleEndian32();
            reader.skip (chunkLength + (chunkLength & 1u));
        }
        reader.skip (8);
    }
    if (! isChunk (reader, "MThd"))
        return notReadable();
    reader.skip (4);
    const auto headerLength = reader.bigEndian (4);
    const auto format = reader.bigEndian (2);
    const auto trackCount = reader.bigEndian (2);
    const auto division = static_cast<std::uint16_t> (reader.bigEndian (2));
    if (reader.failed || headerLength < 6 || format > 2 || division == 0)
        return notReadable();
    reader.skip (headerLength - 6);

    std::vector<TickedMessage> ticked;
    std::map<std::uint64_t, std::uint32_t> tempos;
    std::uint64_t lastTick = 0;
    for (std::uint32_t found = 0; found < trackCount && ! reader.atEnd();)
    {
        const bool isTrack = isChunk (reader, "MTrk");
        reader.skip (4);
        const auto chunkLength = reader.bigEndian (4);
        if (reader.failed || chunkLength > reader.size - reader.position)
            return notReadable();
        if (isTrack)
        {
            if (! readTrack ({ reader.data + reader.position, chunkLength }, ticked, tempos, lastTick))
                return notReadable();
            ++found;
        }
        reader.skip (chunkLength);   // chunks of other kinds are passed over
    }

    const TickClock clock (division, tempos);
    messages.clear();
    messages.reserve (ticked.size());
    for (const auto& t : ticked)
        messages.push_back ({ clock.seconds (t.tick), t.message });
    // Stable: equal times keep the order they have in the file.
    std::stable_sort (messages.begin(), messages.end(),
                      [] (const TimedMessage& a, const TimedMessage& b) { return a.seconds < b.seconds; });
    length = clock.seconds (lastTick);
    return true;
}
}
