// An edit in the table editor is heard: two instruments play the same held note on
// oscillator 1's wavetable; one of them gets a stamp in the editor between two blocks.
// Until the stamp their outputs match sample for sample; the very next block differs.

#include "model/Numbers.h"
#include "tests/tableeditor/TableEditorTestSupport.h"

namespace
{
constexpr int blockSize = 256;

struct Player : tessel::test::InstrumentWithTableEditor
{
    Player()
    {
        processor.patchManager.applyPatch (processor.parameters.initPatch.createCopy());
        for (const char* effect : { "ChorusState", "DelayState", "ReverbState" })
            processor.parameters.getParameter (effect)->setValueNotifyingHost (0.0f);
        processor.parameters.getParameter ("Osc1Waveform")->setValueNotifyingHost (1.0f);   // the wavetable
        processor.parameters.getParameter ("Osc1WavetablePosition")->setValueNotifyingHost (0.0f);
        processor.prepareToPlay (48000.0, blockSize);
        tessel::test::pumpFor (10);
        // The page after the patch load, as the patch manager's listeners leave it.
        editor().patchAboutToChange (processor.patchManager);
        editor().patchChanged (processor.patchManager);
    }

    std::vector<float> block (bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
    }

    // Half a second of a held note, then (optionally) the edit, then one block.
    std::pair<std::vector<float>, std::vector<float>> play (bool edit)
    {
        tessel::Random15::seed (1);
        for (int b = 0; b < 48000 / blockSize; ++b)   // the knobs settle, every build is done
            block (false);
        std::vector<float> before = block (true);
        for (int b = 0; b < 24000 / blockSize; ++b)
        {
            const auto next = block (false);
            before.insert (before.end(), next.begin(), next.end());
        }
        if (edit)
        {
            setGrid (osc1(), 1, 1);
            osc1().getPalette().setSelectedShape (1);   // a square over the whole sine
            stampAt (osc1(), 0.5f, 0.5f);
        }
        return { before, block (false) };
    }
};

TEST (TableEditorSound, AnEditIsHeardOnTheNextBlock)
{
    std::pair<std::vector<float>, std::vector<float>> plain, edited;
    {
        Player player;
        plain = player.play (false);
    }
    {
        Player player;
        edited = player.play (true);
    }
    ASSERT_GT (*std::max_element (plain.first.begin(), plain.first.end()), 0.01f);
    EXPECT_EQ (plain.first, edited.first);

    double difference = 0.0, level = 0.0;
    for (size_t i = 0; i < plain.second.size(); ++i)
    {
        difference += std::abs (plain.second[i] - edited.second[i]);
        level += std::abs (plain.second[i]);
    }
    EXPECT_GT (difference, 0.1 * level);
}
}
