#pragma once

// How every program of ours answers its command line, so they all behave alike:
//
//   --help or -h       the usage on the standard output, exit code 0, nothing else done
//   a bad command line "PROGRAM: what is wrong" and the usage on the standard error
//                      stream, exit code 2 (or the code the program has always used),
//                      before anything is read or written
//
// Plain C++ without the framework, so the generators that build before it can use it too.

#include <cstdio>
#include <string>
#include <string_view>

namespace tessel::commandline
{
inline bool isHelp (std::string_view argument)
{
    return argument == "--help" || argument == "-h";
}

// True when any argument asks for help.
inline bool asksForHelp (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (isHelp (argv[i]))
            return true;
    return false;
}

// An argument that looks like an option ("-x", "--name"), not a file name or a number.
inline bool looksLikeOption (std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' && ! (argument[1] >= '0' && argument[1] <= '9') && argument[1] != '.';
}

// Prints the usage for --help; returns the exit code 0.
inline int showHelp (const char* usage)
{
    std::fputs (usage, stdout);
    if (*usage != '\0' && usage[std::char_traits<char>::length (usage) - 1] != '\n')
        std::fputc ('\n', stdout);
    return 0;
}

// Prints what is wrong and the usage on the standard error stream; returns exitCode.
inline int refuse (const char* program, const std::string& problem, const char* usage, int exitCode = 2)
{
    std::fprintf (stderr, "%s: %s\n", program, problem.c_str());
    std::fputs (usage, stderr);
    if (*usage != '\0' && usage[std::char_traits<char>::length (usage) - 1] != '\n')
        std::fputc ('\n', stderr);
    return exitCode;
}

// The first argument that looks like an option, or nullptr; for programs that take none.
inline const char* firstOption (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (looksLikeOption (argv[i]))
            return argv[i];
    return nullptr;
}
}
