// The "front-panel" view: the instrument's face (every section, the keyboard and the value
// tip of one knob) at the editor's start size, as the editor shows it.

#include "editor/frontpanel/Zen_GUI.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
juce::Image drawFrontPanel (Session& session)
{
    auto& processor = session.processor();
    auto context = processor.makeInstrumentContext();
    Zen_GUI panel (context);
    // The filter cutoff's value tip, as while the knob is turned.
    auto& tips = panel.getTooltipHandler();
    auto& cutoff = panel.filterLfoPanel.frequency;
    tips.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &cutoff, &cutoff, juce::Time::getCurrentTime(), {},
                                      juce::Time::getCurrentTime(), 1, false));
    Session::pump (200);

    auto request = session.getRequest();
    if (! request.size)
        request.size = juce::Rectangle<int> (1560, 720);
    return drawComponent (panel, request);
}

const SnapshotTarget::Registration frontPanel ({ "front-panel", "the front panel with every section and the keyboard",
                                                 drawFrontPanel });
}
}
