/*
 * Runs the wavetable page: it connects the key frame editors, timeline, harmonic panel, palette,
 * morph switch and stack view to one table. Edits to the samples or the morph type change the
 * table, rebuild it, then refresh the page's copies: first the displayed frame, then the stack
 * view. Changes to the set of key frames clear the editors first and end in updateFrameEditors,
 * which builds editors and timeline windows anew. currentPosition ties the parts together, and
 * positionChanged passes it on to them.
 */
#include "tableeditor/pages/WavetableComponent.h"

#include "gui/product/ImageSwitch.h"
#include "gui/skin/ArchiveImageSource.h"
#include "platform/RegularFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace tessel::tables
{
WavetableComponent::WavetableComponent (juce::AudioProcessorValueTreeState& parametersToUse)
    : TableComponentBase (parametersToUse),
      frameEditors (*this, { [this] (SourceBase* source)
                             {
                                 // The cast gives null for a source of another type; the editor
                                 // then draws nothing and reports position -1, which lies outside
                                 // 0 to 255. As a mouse listener on the editor, the page receives
                                 // its moves, presses and drags.
                                 auto e = std::make_unique<WaveSourceEditor> (dynamic_cast<WaveSource*> (source));
                                 e->addMouseListener (this, false);
                                 return e;
                             },
                             [this] (WaveSourceEditor& e) { e.removeMouseListener (this); },
                             [] (const WaveSourceEditor& e)
                             { return e.getSource() != nullptr ? e.getSource()->getPosition() : -1; } }),
      harmonics (parametersToUse),
      morphSwitch (std::make_unique<Zen_Switch_Non_CC> (
          tessel::ArchiveImageSource::shared().getImage ("Wavetable-3D/buttons/button-morph-mode.png"), 2))
{
    harmonics.addChangeListener (this);
    addAndMakeVisible (harmonics);
    addAndMakeVisible (palette);
    morphSwitch->itemNames = { "CROSSFADE", "SPECTRAL" };
    morphSwitch->onValueChange = [this]
    {
        if (table == nullptr)
            return;
        // The type must be set before the rebuild, and the rebuild must come before the two
        // refreshes, which would otherwise pick up the table's previous content.
        table->setInterpolationType ((int) morphSwitch->getValue());
        table->rebuildTable();
        refreshDisplayedFrame();
        showTableInVisualiser();
    };
    addAndMakeVisible (*morphSwitch);

    timeline.getPlusButton().onClick = [this]
    {
        if (table == nullptr)
            return;
        table->addSource (currentPosition);
        updateFrameEditors();
    };
    timeline.getMinusButton().onClick = [this] { removeKeyFrame (currentPosition); };
    timeline.getAddFrameSlider().onDoubleClick = [this]
    {
        if (table == nullptr)
            return;
        // The value is taken before the timeline is rebuilt. positionChanged comes last because
        // updateFrameEditors ends up at the old currentPosition; this call then moves the page to
        // the new key frame.
        const auto value = timeline.getAddFrameSlider().getValue();
        table->addSource ((int) value);
        updateFrameEditors();
        positionChanged ((float) value);
    };
}

WavetableComponent::~WavetableComponent()
{
    // Listeners go first, so no callback reaches a page that is being taken apart. The editors are
    // cleared while the page can still be removed from them as mouse listener.
    harmonics.removeChangeListener (this);
    if (listenedTable != nullptr)
        listenedTable->removeListener (this);
    clearFrameEditors();
}

void WavetableComponent::setTable (TableBase* newTable)
{
    // The page leaves the old table before joining the new one, so it is registered with one table
    // at most. A null table, or one that is not a Wavetable, leaves listenedTable null.
    if (listenedTable != nullptr)
        listenedTable->removeListener (this);
    listenedTable = dynamic_cast<Wavetable*> (newTable);
    if (listenedTable != nullptr)
        listenedTable->addListener (this);
    harmonics.setTable (newTable);
    TableComponentBase::setTable (newTable);
}

void WavetableComponent::createControls()
{
    // A page without a table gets the first oscillator's controls. OscMix is added for both
    // oscillators.
    const bool first = table == nullptr || table->getParameterID() == "Osc1WavetablePosition";
    addKnob (first ? "Osc1WavetablePosition" : "Osc2WavetablePosition");
    addKnob (first ? "LFOToTable1Position" : "LFOToTable2Position");
    auto source = std::make_unique<Zen_GUI_Helpers::LFO_Source_Switch> (first ? "LFOToTable1Source" : "LFOToTable2Source",
                                                                        parameters);
    source->setMidiCCManager (nullptr);
    addAndMakeVisible (*source);
    controls.push_back (std::move (source));
    addKnob ("OscMix");
}

void WavetableComponent::positionChanged (float value)
{
    // Fractions are cut off and the range is clamped: 31.9 gives 31, 300 gives 255.
    const int p = juce::jlimit (0, 255, (int) value);
    // Set before the refresh, which copies the frame at currentPosition.
    currentPosition = p;
    refreshDisplayedFrame();
    if (viewMode == 0)
        setGridShown (frameEditors.showOnly (p));
    else
    {
        visualiser.repaint();
    }
    harmonics.setFramePosition (p);
    timeline.setPosition (p);
}

void WavetableComponent::clearFrameEditors()
{
    // Editors and timeline windows both point at key frames, so they have to be let go together
    // before any key frame is deleted.
    frameEditors.clear();
    timeline.setTable (nullptr);
}

void WavetableComponent::updateFrameEditors()
{
    // Bounds come from design rectangles, which the editor's scaling does not touch.
    clearFrameEditors();
    // Without a table the page stays cleared.
    if (table != nullptr)
    {
        frameEditors.build (*table, displayArea.toNearestInt(), currentPosition, viewMode == 0);
        timeline.setTable (table);
        morphSwitch->setValue (table->getInterpolationType(), juce::sendNotificationAsync);
        positionChanged ((float) currentPosition);

        const int count = timeline.getNumFrameSliders();
        // The first and last sliders get no handler, so a double click cannot remove the outer key
        // frames. With nine sliders, indices 1 to 7 get one.
        for (int i = 1; i < count - 1; ++i)
        {
            auto* slider = timeline.getFrameSlider (i);
            // The slider goes with the rebuild the removal starts: remove after its click.
            slider->onDoubleClick = [this, position = slider->getSource()->getPosition()]
            {
                // The safe pointer drops the call if the page is deleted before the message
                // arrives.
                juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<WavetableComponent> (this), position]
                {
                    if (safe != nullptr)
                        safe->removeKeyFrame (position);
                });
            };
        }
        showTableInVisualiser();
    }

    // The harmonic panel and the palette stay above the frame editors.
    harmonics.toFront (false);
    palette.toFront (false);
}

void WavetableComponent::removeKeyFrame (int position)
{
    if (listenedTable == nullptr)
        return;
    // Checked before anything is cleared: with no key frame at this position there would be no
    // removal to report, and the page would stay without editors.
    const auto sources = listenedTable->getSources();
    if (std::none_of (sources.begin(), sources.end(), [position] (const SourceBase* s) { return s->getPosition() == position; }))
        return;
    // No editor or timeline window outlives its key frame. The table reports the removal
    // to wavetableSourceRemoved, which builds the page again around the key frames left.
    clearFrameEditors();
    listenedTable->removeSource (position);
}

void WavetableComponent::showTableInVisualiser()
{
    // The stack view renders a table of its own: only worth it while it shows (switching
    // to 3D shows the table as it is then).
    if (table != nullptr && viewMode == 1)
        visualiser.showTable (table->getTableType(), table->getState());
}

void WavetableComponent::viewModeChanged (int mode)
{
    // Stored first, because showTableInVisualiser does nothing unless viewMode is already 1.
    viewMode = mode;
    setGridShown (frameEditors.showOnly (currentPosition, mode != 1));
    if (mode == 1)
        showTableInVisualiser();   // now in 3D
    visualiser.setVisible (mode == 1);
    // Makes the next paint build the curve again from the display buffer.
    setRedraw();
    repaint();
}

void WavetableComponent::stampShape (WaveSourceEditor& editor)
{
    auto* source = editor.getSource();
    const auto cell = getHoveredCell();
    // No hovered cell (no pointer move over the key frame yet): nothing to stamp into.
    if (table == nullptr || source == nullptr || cell.isEmpty() || displayArea.isEmpty())
        return;

    const int columns = juce::jmax (1, getGridColumns()), rows = juce::jmax (1, getGridRows());
    // One cell's width in samples: 16 columns give 256 / 16 = 16.
    const int n = juce::jmax (1, numSamples / columns);
    const float areaCentre = displayArea.getY() + displayArea.getHeight() / 2.0f;
    // The flat shape ignores the hovered row and is centred on the whole area, which makes its
    // offset 0.
    const float y0 = palette.getSelectedShape() == WaveshapePalette::flatShape ? areaCentre : cell.getCentreY();

    const int d = juce::roundToInt ((cell.getX() - displayArea.getX()) / displayArea.getWidth() * 256.0f);
    // The cell's left edge in samples, with odd values moved up to the next even one: 33 becomes
    // 34, 32 stays.
    const int start = d + (d & 1);
    const float* shape = palette.renderShape (n);
    if (shape == nullptr)
        return;
    // Turns the cell's height on screen into a sample value. A centre a quarter of the area above
    // the middle gives -2 * -0.25 = 0.5.
    const float offset = -2.0f * (y0 - areaCentre) / displayArea.getHeight();
    // Scales a shape of -1 to 1 to one row: with 4 rows it spans 0.25 either side of the offset, a
    // quarter of the full range of 2.
    const float gain = 1.0f / (float) rows;

    float* wave = source->getWave();
    // A cell at the edge can reach past the key frame, so samples outside 0 to 255 are skipped.
    for (int j = 0; j < n; ++j)
        if (start + j >= 0 && start + j < numSamples)
            wave[start + j] = juce::jlimit (-1.0f, 1.0f, gain * shape[j] + offset);

    // The harmonics are brought in line with the new samples before the rebuild, and the page's
    // copies are taken after it.
    source->updateHarmonicsFromWave();
    table->rebuildTable();
    refreshDisplayedFrame();
    showTableInVisualiser();
    harmonics.setFramePosition (currentPosition);   // the spectrum of the frame now rendered there
    editor.repaint();
}

void WavetableComponent::mouseMove (const juce::MouseEvent& e)
{
    // The event may come from a frame editor, so its position is converted to the page's
    // coordinates first.
    updateHoveredCell (e.getEventRelativeTo (this).position);
    repaint();
}

void WavetableComponent::mouseDown (const juce::MouseEvent& e)
{
    // Presses on anything but a frame editor fail the cast and stamp nothing. The cell is the one
    // found by the last move or drag.
    if (auto* editor = dynamic_cast<WaveSourceEditor*> (e.eventComponent))
        stampShape (*editor);
}

void WavetableComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* editor = dynamic_cast<WaveSourceEditor*> (e.eventComponent))
    {
        // No mouseMove arrives while a button is held, so the drag finds the cell itself before
        // stamping.
        updateHoveredCell (e.getEventRelativeTo (this).position);
        stampShape (*editor);
    }
}

void WavetableComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    TableComponentBase::changeListenerCallback (source);
    // A frame editor draws the key frame's own samples, so it needs its own repaint after a change
    // in the harmonic panel.
    if (auto* e = getVisibleFrameEditor())
        e->repaint();
}

juce::AudioBuffer<float> WavetableComponent::readAudioFile (const juce::File& file)
{
    // Regular files only (a FIFO dropped here never blocks the editor); a RIFF file is at
    // most 4 GB, and only its start is read.
    constexpr juce::int64 maxAudioFileBytes = 0xFFFFFFFFLL + 8;
    auto stream = std::make_unique<tessel::platform::RegularFileInputStream> (file, maxAudioFileBytes);
    if (! stream->openedOk())
        return {};
    juce::WavAudioFormat wav;
    // The stream's ownership passes to this call; true makes it delete the stream if no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->lengthInSamples < importSamples || reader->numChannels < 1)
        return {};
    // Only the samples the key frames take, whatever the file's length, and only the first
    // channel, whatever number of channels the header claims.
    juce::AudioBuffer<float> first (1, importSamples);
    first.clear();
    if (! reader->read (&first, 0, importSamples, 0, true, false))
        return {};
    return first;
}

bool WavetableComponent::loadAudioKeyFrames (const juce::File& file)
{
    auto* target = wavetable();
    if (target == nullptr)
        return false;
    // Read before the table is touched, so a file that cannot be used leaves the key frames as
    // they were.
    const auto buffer = readAudioFile (file);
    if (buffer.getNumSamples() < importSamples)
        return false;

    clearFrameEditors();   // the editors let go of the key frames that go now
    target->clearSources();
    for (int k = 0; k < importKeyFrames; ++k)
    {
        auto source = std::make_unique<WaveSource>();
        // Positions run 0, 32, 64 up to 224. The ninth would be 256, one past the last position,
        // so it is put at 255.
        source->setPosition (k == importKeyFrames - 1 ? 255 : 32 * k);
        // The block is longer than the 256 samples copied in, so the rest is set to zero first.
        // Key frame 2 takes file samples 512 to 767.
        std::fill (source->getWave(), source->getWave() + WaveSource::blockFloats, 0.0f);
        std::copy (buffer.getReadPointer (0, 256 * k), buffer.getReadPointer (0, 256 * k) + 256, source->getWave());
        source->updateHarmonicsFromWave();
        target->appendSource (std::move (source));
    }
    // The table is rebuilt before the change is reported, since wavetableChanged copies the
    // rendered frame into the page.
    target->rebuildTable();
    target->sendWavetableChanged();
    return true;
}

void WavetableComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first dropped file is used, and one that gives no key frames is ignored.
    if (! files.isEmpty())
        loadAudioKeyFrames (juce::File (files[0]));
}

void WavetableComponent::wavetableChanged()
{
    updateFrameEditors();
    refreshDisplayedFrame();
    showTableInVisualiser();
}

void WavetableComponent::wavetableSourceRemoved()
{
    wavetableChanged();
}

void WavetableComponent::resized()
{
    // The base goes first: the frame editors take their bounds from displayArea, which this class
    // only reads.
    TableComponentBase::resized();
    harmonics.setBounds (fromEditor ({ 323, 898, 1386, 206 }));
    palette.setBounds (fromEditor ({ 1815, 334, 124, 645 }));
    morphSwitch->setBounds (fromEditor ({ 1815, 168, 124, 85 }));
    frameEditors.setBounds (displayArea.toNearestInt());
}

void WavetableComponent::paint (juce::Graphics& g)
{
    TableComponentBase::paint (g);
    if (isGridShown() && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! getHoveredCell().isEmpty())
    {
        auto cell = getHoveredCell();
        // The flat shape is stamped without regard to the row, so the highlight covers the full
        // column.
        if (palette.getSelectedShape() == WaveshapePalette::flatShape)
            cell = cell.withY (displayArea.getY()).withHeight (displayArea.getHeight());
        g.setColour (juce::Colours::lightgrey.brighter (0.4f).withAlpha (0.3f));
        g.fillRect (cell);
    }
    // The path is kept between paints and rebuilt only on request; taking the request also clears
    // it.
    if (takeRedraw())
    {
        std::array<float, numSamples> shown = displayBuffer;   // rescaled for drawing only
        const auto [lo, hi] = std::minmax_element (shown.begin(), shown.end());
        const float mn = *lo, mx = *hi;
        if ((mn < -1.0f || mx > 1.0f) && mx > mn)
            for (auto& v : shown)
                v = juce::jlimit (-1.0f, 1.0f, (v - mn) * 2.0f / (mx - mn) - 1.0f);
        const float x = displayArea.getX(), y = displayArea.getY(), w = displayArea.getWidth(), h = displayArea.getHeight();
        framePath.clear();
        framePath.startNewSubPath (x, y + h / 2.0f);
        for (int i = 0; i < numSamples; ++i)
            framePath.lineTo (x + (float) i / 256.0f * w, y + juce::jlimit (0.0f, 1.0f, 1.0f - (shown[(size_t) i] + 1.0f) / 2.0f) * h);
        framePath.lineTo (x + w, y + h / 2.0f);
    }
    // The page strokes its own curve only in 2D with no frame editor visible. The path is brought
    // up to date above even when it is not drawn, so the request is not lost.
    if (getVisibleFrameEditor() != nullptr || viewMode == 1)
        return;
    g.setColour (juce::Colour (0xff48f0ef).darker (0.4f));
    g.strokePath (framePath, juce::PathStrokeType (2.0f));
}
}
