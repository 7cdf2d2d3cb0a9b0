// The editor a host opens when the skin archive cannot be read (an empty data.cpt5 in the
// bundle and none installed): every control that moves a parameter, and every section's
// lock, sits where it sits with the skin, and a click on it through the editor's window
// (a drag for knobs and wheels) changes what it controls.

#include "gui/product/Zen_Display.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Switch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/MouseEvents.h"

namespace
{
using tessel::test::EditorHost;

// The front panel's controls that a musician moves: those named after a parameter of the
// instrument, and the sections' locks.
std::vector<juce::Component*> musiciansControls (EditorHost& host)
{
    std::vector<juce::Component*> found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (! child->isVisible())
                continue;
            const bool control = dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::Button*> (child) != nullptr;
            if (control && (host.processor->parameters.getParameter (child->getName()) != nullptr || child->getName() == "lock"))
                found.push_back (child);
            visit (*child);
        }
    };
    visit (host.container().getFrontPanel());
    return found;
}

// A control's bounds in the editor's design: the same whatever size the editor has.
juce::Rectangle<int> inDesign (EditorHost& host, juce::Component& control)
{
    return host.container().getLocalArea (control.getParentComponent(), control.getBounds());
}

struct EditorWithoutSkin : ::testing::Test
{
    struct FreshHome
    {
        FreshHome() { tessel::test::isolateHome(); }
    } home;
    const juce::File builtSkin { ZEN_BINARY_DIR "/skin/data.cpt5" };
    const juce::File emptyArchive { tessel::test::isolatedRoot().getChildFile ("bundle/data.cpt5") };

    void SetUp() override { ASSERT_TRUE (emptyArchive.create()); }
    void TearDown() override { tessel::ArchiveImageSource::useArchive (tessel::ArchiveImageSource::defaultArchive()); }

    // The pointer at a point of the editor, handed to its window as the window system does.
    void pointer (EditorHost& host, juce::Point<float> at, juce::ModifierKeys buttons = {})
    {
        tessel::test::pointerThroughWindow (*host.editor->getPeer(), at, buttons);
    }
};
}

TEST_F (EditorWithoutSkin, EveryControlKeepsTheSkinsPlaceAndAnswersTheMouse)
{
    ASSERT_TRUE (builtSkin.existsAsFile());
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> withSkin;
    {
        tessel::ArchiveImageSource::useArchive (builtSkin);
        EditorHost skinned;
        skinned.openEditor();
        for (auto* control : musiciansControls (skinned))
            withSkin.push_back ({ control->getName(), inDesign (skinned, *control) });
    }

    tessel::ArchiveImageSource::useArchive (emptyArchive);
    EditorHost host;
    host.openEditor();
    host.showOnScreen();
    auto& editor = *host.editor;
    const auto controls = musiciansControls (host);
    ASSERT_EQ (controls.size(), withSkin.size());
    ASSERT_GT (controls.size(), 120u);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_EQ (controls[i]->getName(), withSkin[i].first);
        EXPECT_EQ (inDesign (host, *controls[i]), withSkin[i].second) << withSkin[i].first << ": the place it has with the skin";
    }

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    for (auto* control : controls)
    {
        const auto name = control->getName();
        SCOPED_TRACE (name.toStdString());
        auto* parameter = host.processor->parameters.getParameter (name);
        auto* button = dynamic_cast<juce::Button*> (control);
        const auto state = [&] { return parameter != nullptr ? parameter->getValue() : (float) button->getToggleState(); };
        const auto before = state();
        const auto changed = [&] { return state() != before; };

        auto* slider = dynamic_cast<juce::Slider*> (control);
        const bool dragged = slider != nullptr && dynamic_cast<Zen_Switch*> (control) == nullptr
                             && dynamic_cast<Zen_Display*> (control) == nullptr;
        auto at = control->getLocalBounds().getCentre().toFloat();
        if (dynamic_cast<Zen_Knob*> (control) != nullptr)
            at.y = 33.0f;   // the knob's centre in its area
        if (auto* multiSwitch = dynamic_cast<Zen_Switch*> (control))
        {
            // The middle of another position than the current one.
            const auto n = multiSwitch->getNumPositions();
            const auto target = (multiSwitch->getCurrentFrame() + 1) % n;
            at.x = (float) control->getWidth() * ((float) target + 0.5f) / (float) n;
        }
        const auto start = editor.getLocalPoint (control, at);

        pointer (host, start);
        pointer (host, start, left);
        if (dragged)
        {
            // Towards the far end of its travel, with the button held; a bend wheel springs
            // back when let go, so the change is read before the release.
            const float towards = slider->valueToProportionOfLength (slider->getValue()) > 0.5 ? 1.0f : -1.0f;
            for (int step = 1; step <= 6; ++step)
                pointer (host, start.translated (0.0f, towards * 5.0f * (float) step), left);
            EXPECT_TRUE (tessel::test::pumpUntil (changed)) << "a drag on it at " << start.toString() << " changes nothing";
            pointer (host, start.translated (0.0f, towards * 30.0f));
        }
        else
        {
            pointer (host, start);
            EXPECT_TRUE (tessel::test::pumpUntil (changed)) << "a click on it at " << start.toString() << " changes nothing";
        }

        // Back as it was, so that no link, re-binding or lock carries over to the next control.
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (before);
        else
        {
            pointer (host, start, left);
            pointer (host, start);
        }
        EXPECT_TRUE (tessel::test::pumpUntil ([&] { return state() == before; }));
        host.container().getFrontPanel().getTooltipHandler().hideTooltip();   // as its time-out does
    }
}
