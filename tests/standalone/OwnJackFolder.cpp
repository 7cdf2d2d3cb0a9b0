// A /dev/shm of the test binary's own, for the JACK servers, clients and programs it runs.
//
// JACK keeps everything its servers and clients share in /dev/shm, for every server of a
// user on the machine, and offers no setting to move it: the registry of running servers
// (eight places for the whole machine, and a killed server's place is only taken back by
// a server of the same name), the metadata store (which every server removes as it stops,
// whoever else has it open), the clients' semaphores and the servers' socket folder.
// Other test runs on the machine (other build folders, other checkouts) start, stop and
// kill servers of their own at any moment, so the tests here depended on being alone.
//
// Before main, while the process still has one thread, it moves into a mount namespace of
// its own (in a user namespace of its own when it is not root) with an empty tmpfs on
// /dev/shm; the servers and programs it starts inherit it. Each test binary run (CTest
// runs one per suite) then has JACK to itself. Where the system allows no namespace, the
// tests run on the shared folder and say so on the error stream.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
bool writeProcFile (const char* path, const std::string& text)
{
    const int fd = ::open (path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    ::close (fd);
    return written;
}

const char* ownSharedMemoryFolder()
{
    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (uid == 0)
    {
        if (::unshare (CLONE_NEWNS) != 0)
            return "unshare";
    }
    else
    {
        // The same user inside, with the rights to mount in its own namespace.
        if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "unshare";
        if (! writeProcFile ("/proc/self/setgroups", "deny")
            || ! writeProcFile ("/proc/self/uid_map", std::to_string (uid) + " " + std::to_string (uid) + " 1")
            || ! writeProcFile ("/proc/self/gid_map", std::to_string (gid) + " " + std::to_string (gid) + " 1"))
            return "the user namespace's maps";
    }
    // Nothing mounted here reaches the machine's namespace.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "mount --make-rprivate /";
    if (::mount ("zen-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return "mount tmpfs /dev/shm";
    return nullptr;
}

__attribute__ ((constructor)) void takeOwnJackFolder()
{
    if (const auto* failed = ownSharedMemoryFolder())
        std::fprintf (stderr, "zen_standalone_tests: no /dev/shm of its own (%s: %s); the JACK tests share JACK's "
                              "folder with every other JACK user of the machine\n",
                      failed, std::strerror (errno));
}
}
