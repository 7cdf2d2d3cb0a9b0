#pragma once

// Programs the tests start: the built program, a JACK server, an X server, a host. Each
// is started with an argument vector (no shell), its output going to a log file, and is
// killed if it still runs when the test ends.

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel::test
{
class ChildProcess
{
public:
    struct Options
    {
        long fileSizeLimit = -1;        // bytes the program may write into one file (a full disk)
        int passedDescriptor = -1;      // a descriptor the program keeps open (a pipe)
        std::vector<std::pair<std::string, std::string>> environment;   // an empty value unsets
    };

    ChildProcess (std::vector<std::string> arguments, const juce::File& log) : ChildProcess (std::move (arguments), log, Options {}) {}

    ChildProcess (std::vector<std::string> arguments, const juce::File& log, Options options)
    {
        const auto out = log.getFullPathName().toStdString();
        pid = fork();
        if (pid == 0)
        {
            if (auto* f = std::freopen (out.c_str(), "w", stdout))
                (void) f;
            dup2 (fileno (stdout), fileno (stderr));
            for (int fd = 3; fd < 256; ++fd)
                if (fd != options.passedDescriptor)
                    ::close (fd);
            for (const auto& [variable, value] : options.environment)
            {
                if (value.empty())
                    unsetenv (variable.c_str());
                else
                    setenv (variable.c_str(), value.c_str(), 1);
            }
            if (options.fileSizeLimit >= 0)
            {
                std::signal (SIGXFSZ, SIG_IGN);   // a refused write fails with EFBIG, as on a full disk
                rlimit limit {};
                ::getrlimit (RLIMIT_FSIZE, &limit);
                limit.rlim_cur = (rlim_t) options.fileSizeLimit;
                ::setrlimit (RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    ~ChildProcess()
    {
        if (pid > 0 && ! finished)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    void signal (int sig) const { kill (pid, sig); }
    long processId() const { return (long) pid; }

    // The exit status (128 + signal for a killed one) once the process has ended, or
    // nothing when it still runs after `timeoutMs`.
    std::optional<int> waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            int status = 0;
            if (! finished && waitpid (pid, &status, WNOHANG) == pid)
            {
                finished = true;
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            if (finished)
                return exitStatus;
            if (juce::Time::getMillisecondCounter() >= end)
                return {};
            juce::Thread::sleep (10);
        }
    }

    bool isRunning() { return ! waitForExit (0).has_value(); }

private:
    pid_t pid = -1;
    bool finished = false;
    int exitStatus = 0;
};
}
