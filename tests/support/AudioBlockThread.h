#pragma once

// A stand-in audio thread for the stress tests: it runs one block of work on a cleared
// MIDI buffer (with room for 64 events made up front) every 50 microseconds, and counts
// the blocks, until stopped.

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tessel::test
{
class AudioBlockThread
{
public:
    // block (midi, i) is block i's work, run on the stand-in thread.
    template <typename Block>
    explicit AudioBlockThread (Block block)
        : thread ([this, block]
          {
              juce::MidiBuffer midi;
              midi.ensureSize (64);
              for (int i = 0; ! stopping.load(); ++i)
              {
                  midi.clear();
                  block (midi, i);
                  count.fetch_add (1);
                  std::this_thread::sleep_for (std::chrono::microseconds (50));
              }
          })
    {
    }

    ~AudioBlockThread() { stop(); }

    int blocks() const noexcept { return count.load(); }

    // Asks the thread to stop after its current block and waits for it.
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::atomic<int> count { 0 };
    std::thread thread;   // declared last: it starts once the flags exist
};
}
