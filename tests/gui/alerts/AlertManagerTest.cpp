// Alerts over a window: several at once, removal after the click handler, geometry,
// overlays, and worker alerts that finish, report progress and stop cleanly.

#include "gui/alerts/AlertManager.h"
#include "tests/support/Pixels.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessel::gui;

namespace
{
// The manager is created before the constructor body runs, so the 800 x 600 size reaches it as a
// resize of its parent. Members are destroyed in reverse order: the manager goes first, while the
// parent it works on still exists.
class AlertManagerTest : public ::testing::Test
{
protected:
    AlertManagerTest() { parent.setSize (800, 600); }

    juce::Component parent;
    std::unique_ptr<AlertManager> manager = std::make_unique<AlertManager> (parent);
};

// Looks for the component name and returns null when no button has it; click then reports the
// failure.
juce::TextButton* buttonOf (AlertWithButtons* alert, const char* label)
{
    for (auto* b : alert->buttons)
        if (b->getName() == label)
            return b;
    return nullptr;
}

// Runs the button's click handler as a click does, inside one message callback.
void click (juce::TextButton* button)
{
    ASSERT_NE (button, nullptr);
    // Calls the handler directly, without the message loop, so a test can look at the state
    // between the click and the deletion. The ASSERT above returns from this helper only, not from
    // the test.
    button->onClick();
}
}

TEST_F (AlertManagerTest, AlertsShowAtOnceNewestOnTopAndGoInAnyOrder)
{
    std::vector<juce::String> clicked;
    const auto record = [&] (AlertWithButtons* alert, juce::TextButton* button) {
        clicked.push_back (alert->title + ":" + button->getButtonText());
    };

    // The manager owns the alerts. These raw pointers stay usable until the message loop has run
    // after a click, which is why the deletion is watched through a SafePointer below.
    auto* first = manager->showAlert ("First", "one", record, { "OK" });
    auto* second = manager->showAlert ("Second", "two", record, { "Yes", "No" });
    auto& overlay = manager->getOverlay();

    // Both open, the newest on top, the overlay directly behind the oldest.
    EXPECT_TRUE (first->isVisible() && second->isVisible() && overlay.isVisible());
    const int overlayIndex = parent.getIndexOfChildComponent (&overlay);
    EXPECT_EQ (parent.getIndexOfChildComponent (first), overlayIndex + 1);
    EXPECT_EQ (parent.getIndexOfChildComponent (second), overlayIndex + 2);
    // An alert takes half the parent's width and 35 % of its height, centred: 600 * 0.35 = 210 and
    // (600 - 210) / 2 = 195.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (200, 195, 400, 210));
    EXPECT_EQ (overlay.getBounds(), parent.getLocalBounds());

    // A click closes only its own alert; the alert is deleted after the handler has
    // returned, from the message loop.
    const juce::Component::SafePointer<AlertComponentBase> secondAlive (second);
    click (buttonOf (second, "No"));
    EXPECT_EQ (clicked, (std::vector<juce::String> { "Second:No" }));
    // The alert is hidden at once but still exists, so a handler may go on using the pointer it
    // was given.
    EXPECT_NE (secondAlive, nullptr);
    EXPECT_FALSE (second->isVisible());
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return secondAlive == nullptr; }));
    EXPECT_EQ (manager->getAlerts().size(), 1);
    EXPECT_TRUE (first->isVisible());
    EXPECT_TRUE (overlay.isVisible());

    // An empty callback: the button only closes the alert.
    manager->showAlert ("Third", "three", nullptr, { "Close" });
    click (buttonOf (static_cast<AlertWithButtons*> (manager->getAlerts().getLast()), "Close"));
    // Clicked before any message is pumped, so two removals are pending together. The overlay may
    // disappear only once the last alert is gone.
    click (buttonOf (first, "OK"));
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getAlerts().isEmpty(); }));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (clicked.back(), "First:OK");
}

TEST_F (AlertManagerTest, AHandlerMayOpenTheNextAlert)
{
    auto* question = manager->showAlert ("Delete?", "", [&] (AlertWithButtons*, juce::TextButton*) {
        manager->showAlertWithTextbox ("Name", "New name", nullptr, { "OK", "Cancel" });
    }, { "Yes" });
    click (buttonOf (question, "Yes"));
    // Right after the click both alerts exist. The count drops to 1 when the message loop deletes
    // the question, and the type check below shows that the new alert is the one that stayed.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getAlerts().size() == 1; }));
    EXPECT_NE (dynamic_cast<AlertWithTextbox*> (manager->getAlerts().getFirst()), nullptr);
    EXPECT_TRUE (manager->getOverlay().isVisible());
}

TEST_F (AlertManagerTest, ButtonTextFieldAndBarGeometry)
{
    parent.setSize (800, 400);   // alerts of 400 x 140
    struct Case { juce::StringArray labels; std::vector<int> xs; };
    // Buttons are 50 wide with gaps of 20, and the row is centred in 400. Three take 3 * 50 + 2 *
    // 20 = 190, so the first starts at (400 - 190) / 2 = 105 and the others follow 70 apart.
    const Case cases[] = {
        { {}, {} },
        { { "OK" }, { 175 } },
        { { "Yes", "No" }, { 140, 210 } },
        { { "Save", "Discard", "Cancel" }, { 105, 175, 245 } },
    };
    for (const auto& c : cases)
    {
        // Alerts from earlier rounds stay open; the bounds depend on the parent's size, not on how
        // many are showing.
        auto* alert = manager->showAlert ("Title", "Message", nullptr, c.labels);
        ASSERT_EQ (alert->getBounds(), juce::Rectangle<int> (200, 130, 400, 140));
        ASSERT_EQ (alert->buttons.size(), int (c.xs.size()));
        for (int i = 0; i < alert->buttons.size(); ++i)
        {
            EXPECT_EQ (alert->buttons[i]->getBounds(), juce::Rectangle<int> (c.xs[size_t (i)], 112, 50, 21)) << i;
            EXPECT_EQ (alert->buttons[i]->getName(), c.labels[i]);
            EXPECT_EQ (alert->buttons[i]->getButtonText(), c.labels[i]);
        }
    }

    auto* textbox = manager->showAlertWithTextbox ("Rename", "New name", nullptr, { "OK" });
    // Field and progress bar are 240 wide, centred in the alert: (400 - 240) / 2 = 80.
    EXPECT_EQ (textbox->textEditor.getBounds(), juce::Rectangle<int> (80, 77, 240, 21));
    EXPECT_EQ (textbox->textEditor.getFont().getTypefaceName(), "Sintony");
    EXPECT_FLOAT_EQ (textbox->textEditor.getFont().getHeight(), 10.5f);
    EXPECT_EQ (textbox->buttons[0]->getBounds(), juce::Rectangle<int> (175, 112, 50, 21));

    auto* worker = manager->showAlertWithThread ("Scanning", nullptr, nullptr);
    EXPECT_EQ (worker->progressBar.getBounds(), juce::Rectangle<int> (80, 84, 240, 21));
    // Notifications sit at the top right: 800 - 200 - 16 = 584.
    EXPECT_EQ (manager->getNotificationBounds(), juce::Rectangle<int> (584, 8, 200, 60));

    // The parent's size moves the overlay, not the open alerts.
    parent.setSize (1000, 500);
    EXPECT_EQ (manager->getOverlay().getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
    EXPECT_EQ (textbox->getBounds(), juce::Rectangle<int> (200, 130, 400, 140));
}

TEST (AlertOverlays, AlphaRules)
{
    struct Case { float opacity; int alpha; };
    // Opacity is held between 0 and 1 before it becomes alpha: 0.4 * 255 = 102, while 0.5 * 255 =
    // 127.5 rounds up to 128.
    for (const auto& c : { Case { -0.5f, 0 }, { 0.0f, 0 }, { 0.4f, 102 }, { 0.5f, 128 }, { 1.0f, 255 }, { 2.0f, 255 } })
    {
        AlertOverlayComponent overlay;
        overlay.setSize (20, 20);
        overlay.opacity = c.opacity;
        const auto image = tessel::test::paintComponent (overlay);
        EXPECT_EQ (int (image.getPixelAt (10, 10).getAlpha()), c.alpha) << c.opacity;
    }

    TranslucentOverlay dimmer;   // 0.4 black, corners of 33
    dimmer.setSize (200, 100);
    const auto image = tessel::test::paintComponent (dimmer);
    // 0x66 is 102, the alpha of 0.4 black.
    EXPECT_EQ (tessel::test::pixel (image, 100, 50), tessel::test::argb (juce::Colour (0x66000000)));
    // This pixel lies about 44 from the centre of the corner arc at (33, 33), outside its radius
    // of 33, so it stays transparent.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (AlertManagerTest, WorkerAlertRunsOnItsThreadAndFinishesOnTheMessageThread)
{
    // Atomic because the test thread sets it while the worker polls it.
    std::atomic<bool> release { false };
    juce::String threadName;
    bool finishedOnMessageThread = false;

    auto* alert = manager->showAlertWithThread ("Rebuilding library", [&] (AlertWithThread* self) {
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        self->progress = 0.5;
        // Also ends on a request to exit, so the thread can be stopped even if release is never
        // set.
        while (! release && ! self->threadShouldExit())
            juce::Thread::sleep (2);
        self->progress = 1.0;
    }, [&] { finishedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread(); });
    const juce::Component::SafePointer<AlertComponentBase> alive (alert);

    EXPECT_TRUE (manager->getOverlay().isVisible());
    // The job's progress reaches the bar through the message thread.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alert->getShownProgress() == 0.5; }));
    EXPECT_EQ (threadName, "TS_AlertWithThread");

    release = true;
    // The alert deletes itself from the message loop once the job has returned; by then the finish
    // callback must have run.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return alive == nullptr; }));
    EXPECT_TRUE (finishedOnMessageThread);
    EXPECT_TRUE (manager->getAlerts().isEmpty());
    EXPECT_FALSE (manager->getOverlay().isVisible());

    // A job that returns at once still shows until the next poll before it finishes.
    bool done = false;
    manager->showAlertWithThread ("Quick", [] (AlertWithThread*) {}, [&] { done = true; });
    // Even when the job is already over, the callback must not run inside showAlertWithThread; it
    // needs the message loop.
    EXPECT_FALSE (done);
    EXPECT_EQ (manager->getAlerts().size(), 1);
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return manager->getAlerts().isEmpty(); }));
    EXPECT_TRUE (done);
}

// Closing the window mid-job: the worker is asked to stop and finishes the unit it is
// in; nothing is cut short and onFinished does not run.
TEST_F (AlertManagerTest, StoppingTheManagerMidJobStopsTheWorkerBetweenUnits)
{
    // The counters are shared with the worker and so are atomic; finished is meant to be written
    // on the message thread alone.
    std::atomic<int> started { 0 }, completed { 0 };
    std::atomic<bool> returned { false };
    bool finished = false;
    manager->showAlertWithThread ("Importing", [&] (AlertWithThread* self) {
        // The exit request is looked at between units only. A thousand units of 30 ms would take
        // about 30 seconds, so the job cannot end by itself before the manager goes.
        for (int unit = 0; unit < 1000 && ! self->threadShouldExit(); ++unit)
        {
            ++started;
            juce::Thread::sleep (30);   // one file
            ++completed;
            self->progress = unit / 1000.0;
        }
        returned = true;
    }, [&] { finished = true; });

    // A second start means that one unit is complete and the job is well under way.
    ASSERT_TRUE (tessel::test::pumpUntil ([&] { return started >= 2; }));
    // Must block until the worker has returned, because the job refers to local variables of this
    // test. Equal counters then prove that no unit was cut short.
    manager.reset();
    EXPECT_TRUE (returned);
    EXPECT_EQ (started.load(), completed.load());
    EXPECT_LT (completed.load(), 1000);
    // Gives a finish callback left in the message queue time to show up before the check.
    tessel::test::pumpFor (150);
    EXPECT_FALSE (finished);
}

TEST_F (AlertManagerTest, MovingToAnotherParentClosesOpenAlerts)
{
    juce::Component other;
    other.setSize (400, 200);
    const juce::Component::SafePointer<AlertComponentBase> open (manager->showAlert ("A", "", nullptr, { "OK" }));
    manager->setParentComponent (other);
    // Already deleted without pumping any messages, unlike after a click.
    EXPECT_EQ (open, nullptr);
    EXPECT_EQ (manager->getOverlay().getParentComponent(), &other);
    EXPECT_EQ (manager->getOverlay().getBounds(), other.getLocalBounds());
    EXPECT_FALSE (manager->getOverlay().isVisible());
    auto* next = manager->showAlert ("B", "", nullptr, { "OK" });
    EXPECT_EQ (next->getParentComponent(), &other);
    // The same proportions in the new 400 x 200 parent: 200 wide, 200 * 0.35 = 70 high, centred at
    // (100, 65).
    EXPECT_EQ (next->getBounds(), juce::Rectangle<int> (100, 65, 200, 70));
}
