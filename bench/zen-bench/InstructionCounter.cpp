/*
 * Counts the instructions between start() and stop(), either with a kernel performance event or by
 * switching callgrind's collection. The constructor settles which; if neither works, the source is
 * none and the caller uses instructionsUnderCallgrind, which runs this program again under
 * valgrind. In that child the constructor finds callgrind, and the same start() and stop() calls
 * mark the blocks to collect. The event follows the thread that constructed the counter, so the
 * measured work must run on that thread.
 */
#include "bench/zen-bench/InstructionCounter.h"

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <linux/perf_event.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 // Tells that the header was there at build time; whether valgrind can be run shows when it is
 // spawned.
 #define ZEN_HAVE_CALLGRIND 1
#else
 #define ZEN_HAVE_CALLGRIND 0
#endif

extern char** environ;

namespace tessel::bench
{
InstructionCounter::InstructionCounter()
{
#if ZEN_HAVE_CALLGRIND
    // Leaves descriptor at -1, which is what sends start() and stop() to their callgrind branch.
    if (RUNNING_ON_VALGRIND)
    {
        kind = Source::callgrind;
        return;
    }
#endif
    perf_event_attr attributes {};
    attributes.type = PERF_TYPE_HARDWARE;
    attributes.size = sizeof (attributes);
    attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
    attributes.disabled = 1;
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    // glibc has no wrapper for this call. Process 0 with CPU -1 means the calling thread on
    // whichever CPU it runs; kernel instructions are excluded, which stricter kernel settings
    // require of ordinary users.
    descriptor = static_cast<int> (syscall (SYS_perf_event_open, &attributes, 0, -1, -1, 0));
    if (descriptor < 0)
        return;

    // Some virtual machines open the event but never count: a short loop must show up.
    start();
    // volatile keeps the compiler from dropping the loop. start() and stop() go by descriptor, so
    // they already work while kind is still none.
    volatile int sink = 0;
    for (int i = 0; i < 1000; ++i)
        sink = sink + i;
    stop();
    if (counted <= 0)
    {
        close (descriptor);
        descriptor = -1;
        return;
    }
    kind = Source::cpu;
}

InstructionCounter::~InstructionCounter()
{
    if (descriptor >= 0)
        close (descriptor);
}

// Under callgrind start() and stop() issue the same toggle, so they must strictly alternate,
// beginning with collection off.
void InstructionCounter::start() noexcept
{
    if (descriptor >= 0)
    {
        ioctl (descriptor, PERF_EVENT_IOC_RESET, 0);
        ioctl (descriptor, PERF_EVENT_IOC_ENABLE, 0);
    }
#if ZEN_HAVE_CALLGRIND
    else if (kind == Source::callgrind)
        CALLGRIND_TOGGLE_COLLECT;
#endif
}

void InstructionCounter::stop() noexcept
{
    if (descriptor >= 0)
    {
        ioctl (descriptor, PERF_EVENT_IOC_DISABLE, 0);
        long long value = 0;
        // A failed or short read counts as 0, which the constructor takes as a counter that does
        // not work.
        counted = read (descriptor, &value, sizeof (value)) == static_cast<ssize_t> (sizeof (value)) ? value : 0;
    }
#if ZEN_HAVE_CALLGRIND
    else if (kind == Source::callgrind)
        CALLGRIND_TOGGLE_COLLECT;
#endif
}

long long instructionsUnderCallgrind (const std::string& scenario, int rate, double seconds, std::string& error)
{
#if ! ZEN_HAVE_CALLGRIND
    (void) scenario, (void) rate, (void) seconds;
    error = "this build has no callgrind support (install valgrind and rebuild)";
    return -1;
#else
    // readlink adds no terminator; the zeroed array and the byte held back provide it.
    char self[4096] = {};
    const ssize_t length = readlink ("/proc/self/exe", self, sizeof (self) - 1);
    if (length <= 0)
    {
        error = "cannot find the zen-bench program";
        return -1;
    }

    const char* tmp = std::getenv ("TMPDIR");
    std::string outPath = std::string (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zen-bench-callgrind-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a writable, terminated copy.
    std::vector<char> pathBuffer (outPath.begin(), outPath.end());
    pathBuffer.push_back ('\0');
    const int fd = mkstemp (pathBuffer.data());
    if (fd < 0)
    {
        error = "cannot create a temporary file for callgrind";
        return -1;
    }
    close (fd);
    outPath = pathBuffer.data();

    // Fixed arguments only: nothing here passes through a shell.
    const std::string outOption = "--callgrind-out-file=" + outPath;
    const std::string rateText = std::to_string (rate);
    char secondsText[32];
    std::snprintf (secondsText, sizeof (secondsText), "%.6g", seconds);
    std::vector<std::string> arguments = { "valgrind", "--tool=callgrind", "--collect-atstart=no", outOption,
                                           self, "--instructions", "--scenario", scenario, "--rate", rateText,
                                           "--seconds", secondsText };
    // These pointers borrow from arguments, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child prints a table of its own, which would otherwise land inside this one.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp (&child, "valgrind", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    long long total = -1;
    int status = 0;
    if (spawned != 0)
        error = "valgrind is not installed (the CPU's counters are not readable here)";
    else if (waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        error = "the callgrind run failed";
    else
    {
        // A "totals:" line wins wherever it stands; "summary:" counts just while no total is
        // known. From "totals: 1200" strtoll skips the space and yields 1200.
        std::ifstream file (outPath);
        std::string line;
        while (std::getline (file, line))
            if (line.rfind ("totals:", 0) == 0 || (total < 0 && line.rfind ("summary:", 0) == 0))
                total = std::strtoll (line.c_str() + line.find (':') + 1, nullptr, 10);
        if (total < 0)
            error = "callgrind wrote no total";
    }
    // Reached after a failed spawn or run too, so the temporary file is removed in those cases as
    // well.
    std::remove (outPath.c_str());
    return total;
#endif
}
}
