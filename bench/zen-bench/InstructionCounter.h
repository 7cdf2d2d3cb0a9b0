#pragma once

// Instructions executed by the rendering thread: the benchmark figure that does not move
// with the machine's load.
//
// Two sources. Where the kernel lets a program read the CPU's counters, the counter runs
// around the measured blocks of this thread only. Where it does not (virtual machines,
// locked-down kernels), zen-bench runs itself again under valgrind's callgrind tool with
// collection off, switches collection on around the same blocks and reads the total from
// callgrind's output file. That run is the documented command of the README:
//
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=F
//       zen-bench --instructions --scenario NAME --rate HZ   (one line)
//
// and F's "totals:" line divided by voices x host samples (printed by that run) is the
// figure. Callgrind counts the instructions as the CPU would run them, but it reports a
// processor without 512-bit registers, so code that dispatches on the processor takes
// its 256-bit paths there.

#include <string>

namespace tessel::bench
{
class InstructionCounter
{
public:
    enum class Source { cpu, callgrind, none };

    InstructionCounter();
    ~InstructionCounter();

    InstructionCounter (const InstructionCounter&) = delete;
    InstructionCounter& operator= (const InstructionCounter&) = delete;

    Source source() const noexcept { return kind; }

    // Around the measured blocks; count() is the instructions between the two (cpu source
    // only; callgrind keeps its own count).
    void start() noexcept;
    void stop() noexcept;
    long long count() const noexcept { return counted; }

private:
    Source kind = Source::none;
    int descriptor = -1;
    long long counted = 0;
};

// Runs this program under callgrind for one scenario at one rate (the command above,
// its output discarded) and returns the instructions callgrind collected, or -1 with
// the reason in `error`.
long long instructionsUnderCallgrind (const std::string& scenario, int rate, double seconds, std::string& error);
}
