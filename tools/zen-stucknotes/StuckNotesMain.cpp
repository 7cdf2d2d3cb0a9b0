// Plays random keyboard sequences (notes, pedals, Hold, all-notes-off, keyboard modes,
// the arpeggiator, chord memory, patch loads, clocks) through the keyboard handler and
// prints how many left a note hanging once every key, pedal and Hold was let go.
//
//   zen-stucknotes [--sequences N] [--seed S] [--jobs J] [--show K]
//
// Sequence i plays seed S + i, so a hanging one is reproduced with --seed and
// --sequences 1; --show prints the events of the first K hanging sequences. The exit
// code is 1 when any sequence hung.

#include "testkit/KeyboardStress.h"
#include "tools/common/CommandLine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Sequence = tessel::test::KeyboardStress::Sequence;

// Leaves out whole blocks, then single events, as long as the sequence still hangs.
Sequence minimise (tessel::test::KeyboardStress& stress, Sequence sequence, std::uint32_t seed)
{
    for (size_t b = sequence.size(); b-- > 1;)
    {
        auto shorter = sequence;
        shorter.erase (shorter.begin() + static_cast<long> (b));
        if (stress.play (shorter, seed))
            sequence = std::move (shorter);
    }
    for (size_t b = 0; b < sequence.size(); ++b)
        for (size_t i = sequence[b].size(); i-- > 0;)
        {
            auto shorter = sequence;
            shorter[b].erase (shorter[b].begin() + static_cast<long> (i));
            if (stress.play (shorter, seed))
                sequence = std::move (shorter);
        }
    return sequence;
}
}

int main (int argc, char** argv)
{
    long long sequences = 1000000;
    std::uint32_t seed = 1;
    int jobs = static_cast<int> (std::max (1u, std::thread::hardware_concurrency() / 2));
    int show = 0;

    constexpr const char* usage = "usage: zen-stucknotes [--sequences N] [--seed S] [--jobs J] [--show K]\n";
    namespace cl = tessel::commandline;
    if (cl::asksForHelp (argc, argv))
        return cl::showHelp (usage);
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool known = option == "--sequences" || option == "--seed" || option == "--jobs" || option == "--show";
        if (! known)
            return cl::refuse ("zen-stucknotes", "unknown argument " + option, usage);
        if (i + 1 >= argc)
            return cl::refuse ("zen-stucknotes", option + " needs a value", usage);
        // A whole number from 0 to 4294967295, nothing else.
        const std::string text = argv[++i];
        char* end = nullptr;
        const unsigned long long value = text.find_first_not_of ("0123456789") == std::string::npos && text.size() <= 10
                                           ? std::strtoull (text.c_str(), &end, 10) : ~0ull;
        if (value > 0xffffffffull || (option != "--seed" && option != "--show" && value == 0))
            return cl::refuse ("zen-stucknotes", option + " needs a whole number" + (option == "--seed" || option == "--show" ? "" : " above 0")
                                                     + ", not \"" + text + "\"", usage);
        if (option == "--sequences")
            sequences = static_cast<long long> (value);
        else if (option == "--seed")
            seed = static_cast<std::uint32_t> (value);
        else if (option == "--jobs")
            jobs = static_cast<int> (std::min (value, 256ull));
        else
            show = static_cast<int> (std::min (value, 1000000ull));
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    std::atomic<long long> next { 0 };
    std::atomic<long long> hanging { 0 };
    std::atomic<int> shown { 0 };
    std::mutex printing;

    const auto work = [&]
    {
        tessel::test::KeyboardStress stress;
        for (long long i = next++; i < sequences; i = next++)
        {
            const auto s = static_cast<std::uint32_t> (seed + static_cast<std::uint32_t> (i));
            if (! stress.hangs (s))
                continue;

            ++hanging;
            if (shown++ < show)
            {
                // Shown as the shortest sequence found that still hangs.
                auto sequence = minimise (stress, stress.generate (s), s);
                stress.play (sequence, s, true);
                const std::lock_guard<std::mutex> lock (printing);
                std::printf ("seed %u hangs (slots 0x%04x), reduced to:\n", s, stress.hangingSlots);
                for (size_t b = 0; b < stress.log.size(); ++b)
                    std::printf ("  %3zu  %s\n", b, stress.log[b].c_str());
            }
        }
    };

    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back (work);
    for (auto& t : threads)
        t.join();

    std::printf ("%lld of %lld sequences left a note hanging\n", hanging.load(), sequences);
    return hanging.load() == 0 ? 0 : 1;
}
