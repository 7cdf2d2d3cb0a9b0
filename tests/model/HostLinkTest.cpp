#include "model/parameters/HostLink.h"
#include "model/ThreadRole.h"

#include "testkit/ParameterLayoutHost.h"

#include <gtest/gtest.h>

#include <thread>

// A host's edit controller passes values on to the processor on the host's own thread. While
// blocks come they are ignored (the host's writes come with the blocks); without blocks they
// are the host's only road and are taken. A block that started this very millisecond is a
// block that comes, whatever the millisecond counter reads on the writing thread.
TEST (HostLink, TheEditControllersWritesWaitForNoBlockAndAreIgnoredRightAfterOneStarts)
{
    tessel::ParameterLayoutHost processor;
    tessel::HostLink link;
    link.attach (processor);
    auto& cutoff = processor.get ("FilterFreq");

    int takenWithoutBlocks = 0, takenRightAfterABlock = 0, writes = 0;
    std::thread ([&]
    {
        link.noteHostThread();
        for (const float value : { 0.25f, 0.75f })
        {
            cutoff.setValue (value);
            takenWithoutBlocks += cutoff.getValue() == value ? 1 : 0;
        }

        // Long enough for the counter to pass several even and odd milliseconds.
        const auto until = juce::Time::getMillisecondCounter() + 20;
        for (float value = 0.0f; juce::Time::getMillisecondCounter() < until; value = value == 0.25f ? 0.5f : 0.25f)
        {
            link.blockStarting();
            link.blockEnded();
            const auto before = cutoff.getValue();
            cutoff.setValue (value);
            ++writes;
            takenRightAfterABlock += cutoff.getValue() != before ? 1 : 0;
        }
    }).join();

    EXPECT_EQ (takenWithoutBlocks, 2);
    EXPECT_GT (writes, 0);
    EXPECT_EQ (takenRightAfterABlock, 0) << "of " << writes << " writes right after a block started";
    link.detach();
}

// A host that passes a value through its edit controller while it plays also hands it to
// the processor with its next block; a save that comes first waits for that block. A value
// the blocks never bring (one the host had been shown and passes back) is no write of the
// host's; one passed just before the host stopped playing is the host's last word.
TEST (HostLink, ASaveRightAfterTheHostsWriteHoldsItWhenItsBlockComesLate)
{
    tessel::ParameterLayoutHost processor;
    tessel::HostLink link;
    link.attach (processor);
    auto& cutoff = processor.get ("FilterFreq");
    cutoff.setValue (0.25f);

    enum class Then { blockBringsIt, blocksWithoutIt, blocksStop };
    for (const auto then : { Then::blockBringsIt, Then::blocksWithoutIt, Then::blocksStop })
    {
        SCOPED_TRACE (static_cast<int> (then));
        const float before = cutoff.getValue(), written = before == 0.25f ? 0.75f : 0.25f;
        std::atomic<bool> passedOn { false }, saved { false };

        // The host's audio thread: blocks come; once the host wrote, the next one comes late
        // (after the save began), and brings the write as its input or not; or none comes.
        std::thread audio ([&]
        {
            tessel::ThreadRole::noteAudioThread();
            const auto block = [&] (float input)
            {
                if (input >= 0.0f)
                    cutoff.setValue (input);
                link.blockStarting();
                link.blockEnded();
            };
            block (-1.0f);
            while (! passedOn.load())
                std::this_thread::yield();
            if (then == Then::blocksStop)
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            block (then == Then::blockBringsIt ? written : -1.0f);
            while (! saved.load())
            {
                block (-1.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        float savedValue = -1.0f;
        std::thread host ([&]
        {
            link.noteHostThread();
            while (link.takesHostWrite (-1, 0.0f))   // until a block has come
                std::this_thread::yield();
            cutoff.setValue (written);
            EXPECT_EQ (cutoff.getValue(), before) << "the edit controller's value is left to the blocks";
            passedOn.store (true);
            link.awaitHostInput();
            savedValue = cutoff.getValue();
            saved.store (true);
        });
        host.join();
        audio.join();

        EXPECT_EQ (savedValue, then == Then::blocksWithoutIt ? before : written);
        link.deactivated();
    }
    link.detach();
}
