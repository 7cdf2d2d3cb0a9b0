#pragma once

// The toolkit's parameter slider: a framework slider that also knows the four macros.
//
// - Macro assignment: a macro dragged from the macro panel and dropped here maps it to this
//   slider's parameter (the component name is the parameter identifier). While the
//   macro-amount modifier is held, dragging moves the amounts of every assigned macro
//   (1.0 per full height, or per full drag distance for rotary knobs) instead of the value,
//   and a double-click removes the assignments.
// - Coronas: a shared tree's "coronasAreVisible" (0 none, 1..4 one macro, 5 all) tells the
//   slider whether to show its macro corona.
// - Stepped adjustment: while the stepped modifier is held, values snap down to whole numbers.
// - Timebase mode: while a sync parameter is on, values snap to a list of tempo values.
// - MIDI learn: the learn layer sits on the slider (the controls that derive from it paint
//   its face while learning).
//
// Message thread only.

#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "model/listeners/AsyncAudioParameterListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

namespace tessel::gui
{
class Slider : public juce::Slider,
               public juce::DragAndDropTarget,
               public juce::ValueTree::Listener,
               public juce::Timer,
               public MidiMappable_GUI_Base
{
public:
    enum Modifiers { ctrl = 0, rightButton = 1, alt = 2 };
    using ModifierTest = std::function<bool (const juce::ModifierKeys&)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sliderMouseDown (Slider*) {}
        virtual void sliderMacroDropped (Slider*) {}
        virtual void sliderMouseWheelMoved (Slider*) {}
    };

    Slider();
    ~Slider() override;

    void addSliderListener (Listener* l)    { sliderListeners.add (l); }
    void removeSliderListener (Listener* l) { sliderListeners.remove (l); }

    virtual void setValueTreeState (juce::AudioProcessorValueTreeState* state) { valueTreeState = state; }
    virtual bool isSteppedAdjustment (const juce::ModifierKeys& keys) { return steppedModeEnabled && steppedModifierTest (keys); }
    virtual void setIsTimebaseSlider (bool isTimebase, juce::Array<float> values, juce::RangedAudioParameter* syncParameter);
    virtual void setTimebaseSnapping (bool shouldSnap);

    static void setModifier (int modifier, ModifierTest& test);
    void setSteppedModifier (int modifier)     { setModifier (modifier, steppedModifierTest); }
    void setMacroAmountModifier (int modifier) { setModifier (modifier, macroModifierTest); }

    void setMacroAssigned (int index, bool assigned);
    void setMacroAmount (int index, float amount);
    float getTotalMacroAmount() const;
    bool isAssignedToAnyMacro() const;
    bool isMacroAssigned (int index) const { return macroAssigned[(size_t) index]; }
    float getMacroAmount (int index) const { return macroAmounts[(size_t) index]; }
    void disableMacroFeatures() { macroFeaturesEnabled = false; }
    bool areMacroFeaturesEnabled() const noexcept { return macroFeaturesEnabled; }

    void setCoronaTree (juce::ValueTree* tree);
    void showCoronasForMacro (const juce::String& macroID);
    void assignToMacro (const juce::String& macroID);
    void removeFromMacro (const juce::String& macroID);

    bool isCoronaVisible() const noexcept { return coronaVisible; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    bool isBlinking() const { return isTimerRunning(); }

    double snapValue (double attemptedValue, juce::Slider::DragMode) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void timerCallback() override;

    ModifierTest steppedModifierTest = [] (const juce::ModifierKeys&) { return false; };
    ModifierTest macroModifierTest = [] (const juce::ModifierKeys&) { return false; };
    bool steppedModeEnabled = false;

protected:
    // The modifier keys the slider acts on; the test rigs set their own.
    virtual juce::ModifierKeys currentModifiers() const { return juce::ModifierKeys::getCurrentModifiers(); }

    juce::RangedAudioParameter* macroParameter (int index) const;
    void setCoronaVisible (bool visible);

    juce::ListenerList<Listener> sliderListeners;
    std::unique_ptr<juce::Slider::ScopedDragNotification> macroDragNotification;
    std::array<bool, 4> macroAssigned {};
    std::array<float, 4> macroAmounts {};
    const juce::StringArray macroIDs { "macro1", "macro2", "macro3", "macro4" };
    bool dropHighlight = false;
    bool macroFeaturesEnabled = true;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::ValueTree* coronaTree = nullptr;
    juce::Point<float> macroDragStartPosition, macroDragLastPosition;
    double macroDragLastProportion = 0.0;
    bool coronaVisible = false;
    bool isTimebase = false, timebaseSnapping = false;
    std::unique_ptr<tessel::AsyncAudioParameterListener> timebaseSyncListener;
    juce::Array<float> timebaseValues;
    int blinkCount = 0;
};
}
