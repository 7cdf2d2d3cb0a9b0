#pragma once

// The one error type of the data-archive reader. It is deliberately not derived from a
// standard or framework exception: callers that want to survive a bad archive catch
// it by type, and nothing else in the program is expected to swallow it by accident.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tessel::tsl
{
    class Exception
    {
    public:
        Exception (juce::String messageText, juce::String sourceFileName, int32_t lineNumber, int32_t errorCode)
            : message (std::move (messageText)), sourceFile (std::move (sourceFileName)),
              line (lineNumber), code (errorCode) {}

        ~Exception() = default;

        juce::String message;
        juce::String sourceFile;
        int32_t line = 0;
        int32_t code = 0;
    };

    // The texts, source names, lines and codes that the reader reports. Callers, logs and
    // tests compare against these, so they live in one place.
    namespace cpt
    {
        inline constexpr const char* archiveSource = "modules/TS_Shared_Lib/CPT/tslCPTFile";
        inline constexpr const char* streamSource  = "modules/TS_Shared_Lib/CPT/tslCPTFileInput";

        inline constexpr int32_t codeCannotOpen = -69999;
        inline constexpr int32_t codeInvalid    = -64444;
        inline constexpr int32_t codeNoFile     = 1;

        inline constexpr const char* textCannotOpen     = "Couldn't open file";
        inline constexpr const char* textNotValid       = "Not a valid CPT file";
        inline constexpr const char* textWrongVersion   = "Wrong Version of CPT File";
        inline constexpr const char* textArchiveSeek    = "Couldn't seek to offset in CPT archive";
        inline constexpr const char* textInvalid        = "Invalid CPT File";
        inline constexpr const char* textEntrySeek      = "Couldn't seek to offset in CPT2 archive";
        inline constexpr const char* textUnimplemented  = "Unimplemented";

        // Lines in the archive's source.
        inline constexpr int32_t lineArchiveOpen    = 27;
        inline constexpr int32_t lineMagic          = 33;
        inline constexpr int32_t lineVersion        = 47;
        inline constexpr int32_t lineArchiveSeek    = 329;
        inline constexpr int32_t lineArchiveNoFile  = 332;
        inline constexpr int32_t lineInfoTag        = 447;
        inline constexpr int32_t lineIndexTag       = 482;

        // Lines in the entry stream's source.
        inline constexpr int32_t lineStreamOpen     = 37;
        inline constexpr int32_t lineStreamSeek     = 92;
        inline constexpr int32_t lineUnimplemented  = 232;
    }
}
