/*
 * Holds what the table pages share: the timeline, view switch, visualiser, knobs, grid layout and
 * a copy of the displayed frame. setTable is the way in; it stores the table, then calls hooks
 * that derived pages fill in for their editors and controls. Changes of position, view mode or
 * editor content come back through callbacks and lead to a fresh copy of the frame. Setting redraw
 * tells a page that paths built from that copy or from displayArea are out of date.
 */
#include "tableeditor/pages/TableComponentBase.h"

#include "engine/tables/TableBase.h"
#include "gui/product/Zen_Knob.h"
#include "gui/product/Zen_Switch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "tableeditor/timeline/TableEditorGeometry.h"

namespace tessel::tables
{
namespace
{
juce::Image tableSkin (const char* name)
{
    return tessel::ArchiveImageSource::shared().getImage (juce::String ("Wavetable-3D/") + name);
}
}

TableComponentBase::TableComponentBase (juce::AudioProcessorValueTreeState& parametersToUse)
    : parameters (parametersToUse),
      timeline (parametersToUse),
      viewSwitch (std::make_unique<Zen_Switch_Non_CC> (tableSkin ("screen/2d-3d-buttons.png"), 2)),
      frameImage (tableSkin ("screen/waveform-editor-frame.png"))
{
    viewSwitch->itemNames = { "2D", "3D" };
    viewSwitch->setSliderStyle (juce::Slider::LinearHorizontal);
    // Calls the derived page's viewModeChanged with 0 for 2D or 1 for 3D. The visualiser is added
    // hidden below, matching a start in 2D.
    viewSwitch->onValueChange = [this] { viewModeChanged ((int) viewSwitch->getValue()); };
    addAndMakeVisible (timeline);
    addAndMakeVisible (*viewSwitch);
    visualiser.setBackgroundColour (juce::Colour (0x00ffffff));
    addChildComponent (visualiser);
    addAndMakeVisible (getColumnsSelector());
    addAndMakeVisible (getRowsSelector());
}

TableComponentBase::~TableComponentBase() = default;

juce::Rectangle<int> TableComponentBase::fromEditor (juce::Rectangle<int> area) const
{
    return fromEditorCoordinates (*this, area);
}

// The table is stored first because each later step reads it, including createControls, which may
// choose parameters by the table's ID. Old controls are cleared before new ones are made, or they
// would pile up.
void TableComponentBase::setTable (TableBase* newTable)
{
    table = newTable;
    refreshDisplayedFrame();
    updateFrameEditors();

    if (table != nullptr)
    {
        auto* parameter = parameters.getParameter (table->getParameterID());
        positionListener.attachToParameter (parameter, [this] (float v) { positionChanged (v); }, true);
        visualiser.attachTablePositionParameter (parameter);
    }

    controls.clear();
    createControls();
    layOutControls();
}

void TableComponentBase::revert()
{
    if (table == nullptr)
        return;
    // The editors are detached before the table changes beneath them and are rebuilt only after
    // rebuildTable. The copy is deep, so setState gets its own tree instead of a handle to the one
    // getStateTree returns.
    clearFrameEditors();
    table->setState (table->getStateTree().createCopy());
    table->rebuildTable();
    refreshDisplayedFrame();
    updateFrameEditors();
}

void TableComponentBase::refreshDisplayedFrame()
{
    if (table == nullptr)
        return;
    // The frame must hold at least numSamples values. Painting then uses the copy; without a table
    // the previous samples stay.
    const float* frame = table->getFrameWave (juce::jlimit (0, 255, currentPosition));
    std::copy (frame, frame + numSamples, displayBuffer.begin());
    samplesDrawn = numSamples;
    redraw = true;
    repaint();
}

void TableComponentBase::addKnob (const juce::String& parameterID)
{
    auto knob = std::make_unique<Zen_Knob> (parameterID, parameters);
    knob->setKnobImage (tableSkin ("waveform-editor-knob.png"));
    knob->disableMacroFeatures();
    addAndMakeVisible (*knob);
    controls.push_back (std::move (knob));
}

// Only knobs use up a centre, so a switch leaves no hole. When the last control is a knob it takes
// the lowest centre: two knobs land at 341 and 864, three at 341, 597 and 864.
void TableComponentBase::layOutControls()
{
    // Knobs at the three centres down the left edge; a switch takes its own place.
    const int centres[] = { 341, 597, 864 };
    int knob = 0;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto& c = *controls[i];
        if (dynamic_cast<Zen_Knob*> (&c) == nullptr)
        {
            c.setBounds (fromEditor ({ 40, 710, 175, 43 }));
            continue;
        }
        const bool last = i + 1 == controls.size();
        const int cy = last && knob < 2 ? centres[2] : centres[juce::jmin (knob, 2)];
        c.setBounds (fromEditor ({ 124 - 82, cy - 60, 165, 258 }));
        ++knob;
    }
}

// Rectangles are given in editor coordinates and converted by fromEditor. displayArea also places
// the curve, so the flag is set to have it rebuilt.
void TableComponentBase::resized()
{
    const auto area = fromEditor ({ displayX, displayY, displayW, displayH });
    displayArea = area.toFloat();
    setGridArea (area);
    timeline.setBounds (fromEditor ({ 327, 193, 1388, 165 }));
    getColumnsSelector().setBounds (fromEditor ({ 416, 848, 251, 34 }));
    getRowsSelector().setBounds (fromEditor ({ 267, 551, 43, 195 }));
    viewSwitch->setBounds (fromEditor ({ displayX + displayW - 86, 848, 86, 34 }));
    visualiser.setBounds (area);
    layOutControls();
    updateGrid();
    redraw = true;
}

// A new parent need not change the size, so the layout is run again explicitly.
void TableComponentBase::parentHierarchyChanged()
{
    resized();
}

void TableComponentBase::paint (juce::Graphics& g)
{
    if (isGridShown())
        paintGrid (g);
    // The frame reaches 5 pixels beyond the display on each side and is drawn over the grid.
    if (frameImage.isValid())
        g.drawImage (frameImage, displayArea.expanded (5.0f), juce::RectanglePlacement::stretchToFit);
}

// Whichever broadcaster calls, the current frame is copied again; the table itself is not rebuilt
// here.
void TableComponentBase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshDisplayedFrame();
}
}
