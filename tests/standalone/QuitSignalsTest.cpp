// Ctrl-C, a closed terminal and `kill` reach the message thread as a quit request.

#include "standalone/QuitSignals.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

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
}
