// The "table-widgets" view: the table editor's widgets on their pages as the editor lays
// them out (design size 2000 x 1140 each): above, a wavetable page with the key-frame
// timeline, the grid and its selectors, the stack view of the table, the harmonic faders
// and the shape palette; below, an LFO-table page with its timeline and the line editor.
// The pages' own knobs and switches belong to the pages; their wells show the knob image.

#include "engine/tables/LFOTable.h"
#include "engine/tables/Wavetable.h"
#include "gui/skin/ArchiveImageSource.h"
#include "tableeditor/harmonics/HarmonicSliderPanel.h"
#include "tableeditor/harmonics/WaveshapePalette.h"
#include "tableeditor/lineeditor/LineSourceEditor.h"
#include "tableeditor/timeline/GridComponent.h"
#include "tableeditor/timeline/WavetableFrameTimeline.h"
#include "tableeditor/visualiser/Visualiser.h"
#include "testkit/ParameterLayoutHost.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

#include <cmath>

namespace tessel::snapshot
{
namespace
{
using namespace tessel::tables;

// Each page takes this size, and the two stacked give a picture of 2000 x 2280.
constexpr int designWidth = 2000, designHeight = 1140;
// The grid, the stack view and the line editor all use this one rectangle, in page coordinates.
// Moving only one of them would break their overlap.
const juce::Rectangle<int> displayArea (327, 378, 1375, 451);

juce::Image skin (const char* name)
{
    return ArchiveImageSource::shared().getImage (juce::String ("Wavetable-3D/") + name);
}

// The transport as the editor's look draws it: the position bar, then the pointer frame.
class TransportLook : public juce::LookAndFeel_V4
{
public:
    // Only a horizontal linear slider gets drawn; any other style leaves its area blank.
    void drawLinearSlider (juce::Graphics& g, int x, int, int width, int, float, float, float,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override
    {
        if (style != juce::Slider::LinearHorizontal)
            return;
        // The bar overhangs the slider's travel by 7 pixels on each side and keeps its own image
        // height, whatever the slider's height.
        if (bar.isValid())
            g.drawImage (bar, x - 7, 0, width + 14, bar.getHeight(), 0, 0, bar.getWidth(), bar.getHeight());
        if (pointer.isValid())
        {
            // The pointer image is a vertical strip of 256 equal frames. The slider's proportion
            // picks one: 0.5 gives 127.5, cut to 127, and 1.0 gives 255, the last frame, so the
            // source stays inside the strip. The target is fixed at x 0, so the pointer moves only
            // by the choice of frame.
            const int frameHeight = pointer.getHeight() / 256;
            const int frame = (int) (slider.valueToProportionOfLength (slider.getValue()) * 255);
            g.drawImage (pointer, 0, 15, pointer.getWidth(), frameHeight, 0, frame * frameHeight, pointer.getWidth(), frameHeight);
        }
    }
    // JUCE insets a horizontal slider's travel by this radius at both ends, so it also decides the
    // x and width that reach drawLinearSlider.
    int getSliderThumbRadius (juce::Slider&) override { return 30; }

private:
    juce::Image bar = skin ("screen/wavetable-position-bar.png");
    juce::Image pointer = skin ("screen/position-pointer-fluid-blue.png");
};

// One page of the editor: background, knob wells, the grid with its selectors.
class Page : public GridComponent
{
public:
    explicit Page (bool wavetablePage)
        : background (skin (wavetablePage ? "backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg"
                                          : "backgrounds/waveform-editor-background-lfo-cropped.jpg")),
          knob (skin ("waveform-editor-knob.png"))
    {
        setName ("TableEditor");
        setBounds (0, 0, designWidth, designHeight);
        // Area, selectors and line counts are all in place before updateGrid runs at the end.
        setGridArea (displayArea);
        getColumnsSelector().setBounds (416, 848, 251, 34);
        getRowsSelector().setBounds (267, 551, 43, 195);
        setGridColumns (8);
        setGridRows (4);
        updateGrid();
    }

    // The background and knobs go first, so the grid of the base class lands on top of them.
    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (background, 0, 0);
        if (knob.isValid())
        {
            // The knob image is a strip of 127 frames, so a value here must stay within 0 to 126.
            // Value 60 reads the frame that starts at 60 * frameHeight.
            const int frames = 127, frameHeight = knob.getHeight() / frames;
            const int values[] = { 60, 30, 90 };
            int i = 0;
            for (int cy : { 341, 597, 864 })
                g.drawImage (knob, 124 - 82, cy - 60, 165, 258, 0, values[i++] * frameHeight, knob.getWidth(), frameHeight);
        }
        GridComponent::paint (g);
    }

private:
    juce::Image background, knob;
};

// The wavetable page: a table with four key frames drawn from the palette's shapes.
struct WavetablePage
{
    tessel::ParameterLayoutHost& host;
    // Declared ahead of the widgets that are given its address, so it is destroyed after them.
    Wavetable table;
    Page page { true };
    WavetableFrameTimeline timeline { host.state };
    TransportLook transportLook;
    HarmonicSliderPanel harmonics { host.state };
    WaveshapePalette palette;
    Visualiser visualiser;

    explicit WavetablePage (tessel::ParameterLayoutHost& parameters) : host (parameters)
    {
        table.setParameterID ("Osc1WavetablePosition");
        // Each pair is a frame position and the palette shape drawn there.
        const std::pair<int, int> keys[] = { { 64, 2 }, { 128, 1 }, { 192, 7 } };
        for (auto [position, shape] : keys)
        {
            auto* key = table.addSource (position);
            palette.setSelectedShape (shape);
            // The palette serves as the shape generator: select, render 256 samples, then copy
            // them into the key before the next pass renders again.
            const float* samples = palette.renderShape (256);
            std::copy (samples, samples + 256, key->getWave());
            // The harmonics are derived from the wave, so this has to follow the copy.
            key->updateHarmonicsFromWave();
        }
        // Runs once all keys hold their waves, and before the table's state goes to the stack view
        // below.
        table.rebuildTable();
        // The loop leaves shape 7 selected; this sets the selection that the picture shows.
        palette.setSelectedShape (2);

        timeline.getTransport().setLookAndFeel (&transportLook);
        page.addAndMakeVisible (timeline);
        timeline.setBounds (327, 193, 1388, 165);
        timeline.setTable (&table);

        harmonics.setTable (&table);
        harmonics.setBounds (323, 898, 1386, 206);
        page.addAndMakeVisible (harmonics);
        palette.setBounds (1815, 334, 124, 645);
        page.addAndMakeVisible (palette);

        // The alpha is zero, so the page's background stays visible behind the stack.
        visualiser.setBackgroundColour (juce::Colour (0x00ffffff));
        visualiser.setBounds (displayArea);
        page.addAndMakeVisible (visualiser);
        visualiser.showTable (0, table.getState());
        page.setGridShown (false);   // the stack view is showing

        auto* position = host.state.getParameter ("Osc1WavetablePosition");
        // JUCE parameters take a normalised 0 to 1 value here, so position 128 is converted first.
        // The timeline and the faders are then set to the same 128, which is one of the key
        // positions above.
        position->setValueNotifyingHost (position->convertTo0to1 (128.0f));
        visualiser.attachTablePositionParameter (position);
        timeline.setPosition (128);
        harmonics.setFramePosition (128);
    }

    // transportLook is declared after timeline and so is destroyed first; the slider must let go
    // of it before that.
    ~WavetablePage() { timeline.getTransport().setLookAndFeel (nullptr); }
};

// The LFO page: the line editor over the key shape at the current position.
struct LfoPage
{
    tessel::ParameterLayoutHost& host;
    LFOTable table;
    Page page { false };
    WavetableFrameTimeline timeline { host.state };
    TransportLook transportLook;
    LineSourceEditor editor { host.state };

    explicit LfoPage (tessel::ParameterLayoutHost& parameters) : host (parameters)
    {
        table.setParameterID ("LFO1TablePosition");
        auto* shape = table.addSource (96);
        auto points = shape->getState();
        // The starting points go before the six new ones are added. The null argument means no
        // undo manager records it.
        points.removeAllChildren (nullptr);
        // The three arrays run in parallel, one entry per point, and must match the loop's count
        // of six. The x values rise from 0 to 1, and the first and last y are both 0.8, so the
        // shape meets itself when it repeats.
        const float xs[] = { 0.0f, 0.125f, 0.375f, 0.5f, 0.75f, 1.0f };
        const float ys[] = { 0.8f, 0.1f, 0.55f, 0.25f, 0.9f, 0.8f };
        const float powers[] = { -4.0f, 3.0f, 0.0f, -6.0f, 2.0f, 0.0f };
        for (int i = 0; i < 6; ++i)
            shape->addPoint (xs[i], ys[i], powers[i]);

        timeline.getTransport().setLookAndFeel (&transportLook);
        page.addAndMakeVisible (timeline);
        timeline.setBounds (327, 193, 1388, 165);
        timeline.setTable (&table);
        // The casts give three different widget types one common pointer type for the list.
        // Removal only detaches them from the timeline; it does not delete them.
        for (juce::Component* c : { (juce::Component*) &timeline.getPlusButton(), (juce::Component*) &timeline.getMinusButton(),
                                    (juce::Component*) &timeline.getAddFrameSlider() })
            timeline.removeChildComponent (c);

        editor.setGridComponent (&page);
        editor.setBounds (displayArea);
        page.addAndMakeVisible (editor);
        editor.setLineSource (shape);

        auto* position = host.state.getParameter ("LFO1TablePosition");
        position->setValueNotifyingHost (position->convertTo0to1 (96.0f));
        // 96 is where the key was added, so the timeline stands on the shape that the line editor
        // shows.
        timeline.setPosition (96);
    }

    // As on the wavetable page, the look is destroyed before the timeline that uses it.
    ~LfoPage() { timeline.getTransport().setLookAndFeel (nullptr); }
};

// Locals are destroyed in reverse order: the joint component first, which detaches the pages
// without deleting them, then the pages, and last the host whose state they use.
juce::Image drawTableWidgets (Session& session)
{
    tessel::ParameterLayoutHost host;
    WavetablePage wavetable (host);
    LfoPage lfo (host);
    Session::pump (50);

    juce::Component both;
    both.setSize (designWidth, 2 * designHeight);
    both.addAndMakeVisible (wavetable.page);
    both.addAndMakeVisible (lfo.page);
    // Page places itself at 0, 0, so the second one has to be moved below the first.
    lfo.page.setTopLeftPosition (0, designHeight);
    return drawComponent (both, session.getRequest(), juce::Colour (0xff1a1919));
}

// Constructing this namespace-scope object registers the view under its name, with the function
// that draws it.
const SnapshotTarget::Registration tableWidgets ({ "table-widgets",
                                                   "table editor: timeline, grid, stack view, harmonic faders, shape palette, line editor",
                                                   drawTableWidgets });
}
}
