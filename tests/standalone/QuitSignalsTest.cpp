// Ctrl-C, a closed terminal and `kill` reach the message thread as a quit request; where
// the message thread cannot answer (the start holds it, or the shutdown after the
// settings are written hangs), the guard ends the process within its bound.

#include "standalone/QuitSignals.h"
#include "tests/support/Programs.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
TEST (QuitSignals, EachSignalBecomesOneQuitOnTheMessageThreadAndTheOldHandlersReturn)
{
    struct sigaction before[3] {};
    const int signals[] = { SIGINT, SIGTERM, SIGHUP };
    for (int i = 0; i < 3; ++i)
        sigaction (signals[i], nullptr, &before[i]);

    for (const auto sig : signals)
    {
        int quits = 0;
        bool onMessageThread = false;
        {
            tessel::QuitSignals handler ([&]
            {
                ++quits;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
            ASSERT_TRUE (handler.isActive());

            raise (sig);
            EXPECT_EQ (quits, 0) << "the handler itself must not quit";
            EXPECT_TRUE (tessel::test::pumpUntil ([&] { return quits > 0; })) << sig;
            tessel::test::pumpFor (20);
            EXPECT_EQ (quits, 1) << sig;
            EXPECT_TRUE (onMessageThread);
        }

        // Nothing is left behind: the next signal would reach the old handler again.
        for (int i = 0; i < 3; ++i)
        {
            struct sigaction now {};
            sigaction (signals[i], nullptr, &now);
            EXPECT_EQ (now.sa_handler, before[i].sa_handler) << signals[i];
        }
    }
}

// The message thread, stuck for good: in the start when a signal comes, or in the
// shutdown once the settings are written. Each runs in a process of its own.
TEST (QuitSignals, DISABLED_ASignalDuringTheStartEndsTheProcessAtOnce)
{
    tessel::QuitSignals handler ([] {});
    handler.startBegins();
    raise (SIGTERM);
    std::this_thread::sleep_for (std::chrono::seconds (60));
}

TEST (QuitSignals, DISABLED_AShutdownHeldAfterTheSettingsAreWrittenIsCutShort)
{
    tessel::QuitSignals handler ([] {});
    handler.settingsWritten();
    std::this_thread::sleep_for (std::chrono::seconds (60));
}

TEST (QuitSignals, TheGuardEndsAProcessWhoseMessageThreadCannotAnswer)
{
    const struct
    {
        const char* test;
        const char* says;
    } cases[] = {
        { "QuitSignals.DISABLED_ASignalDuringTheStartEndsTheProcessAtOnce", "during the start" },
        { "QuitSignals.DISABLED_AShutdownHeldAfterTheSettingsAreWrittenIsCutShort", "ends without waiting longer for the rest of its shutdown" },
    };
    for (const auto& c : cases)
    {
        // Far below the 60 s the stuck thread would hold the process.
        const auto run = tessel::test::runOwnTest (c.test, 30000);
        EXPECT_EQ (run.exitCode, 0) << c.test << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << c.test << "\n" << run.output;
        EXPECT_FALSE (run.output.contains ("[  PASSED  ]")) << "the stuck thread was not cut short\n" << run.output;
    }
}
}
