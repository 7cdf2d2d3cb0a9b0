#pragma once

// Choice displays of the front panel.
//
// Zen_Display shows its parameter's current choice as one frame of a strip (a single column
// of equal frames, frame 0 at the top) and owns a popup menu of every choice, the current
// one ticked. The menu opens from the top-right corner (20 x 20) or with the right button;
// a left click elsewhere steps to the next choice and wraps. A display whose menu is empty
// (no parameter, or a parameter without value texts) steps by clicks instead: the lower
// half towards the range's end, the upper half towards its start. Without a strip it draws
// a dark screen with the choice's text (else the menu's ticked item), whole, and up and
// down chevrons in a column of their own at the right.
//
// Zen_Mod_Dest_Display is a destination chooser whose menu shows each destination's amount
// ("Filter Freq (50%)"): the amounts are read from the parameters the destination list
// names by identifier, one per choice in the order of the choices.
//
// Message thread; parameter and amount changes from other threads arrive through the
// listeners' asynchronous updates.

#include "gui/attachments/ParameterAttachments.h"
#include "gui/midilearn/MidiMappable_GUI_Base.h"
#include "gui/widgets/PopupDisplay.h"
#include "model/listeners/AsyncAudioParameterListener.h"

class Zen_Display : public tessel::gui::PopupDisplay,
                    public tessel::gui::MidiMappable_GUI_Base
{
public:
    Zen_Display (const juce::Image& strip, const juce::String& parameterID, juce::AudioProcessorValueTreeState& parameters);
    // A display of 5 frames bound to no parameter (its owner fills the menu and the range).
    explicit Zen_Display (const juce::Image& strip);
    ~Zen_Display() override;

    // Refills the menu from the parameter's value texts, ticking the current choice.
    virtual void buildMenu();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    juce::Rectangle<int> getMenuHotspot() const noexcept { return menuHotspot; }
    // The strip's source row for the current value.
    int getSourceY() const;
    // The menu holds at least one item that is not a separator.
    bool hasMenuItems() const;

protected:
    // The menu's item for choice i: id i + start + 1, ticked when it is the current choice.
    void addChoiceItem (int index, const juce::String& text, int current);
    int currentChoice() const;
    void paintWithoutStrip (juce::Graphics&);

    juce::Rectangle<int> menuHotspot;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<tessel::gui::SliderAttachment> attachment;
    tessel::AsyncAudioParameterListener parameterListener;
    juce::Image strip;
    juce::NormalisableRange<float> range { 0.0f, 1.0f };
    int positions = 5;
    int frameWidth = 0, frameHeight = 0;

private:
    bool pressedLowerHalf = false;
};

class Zen_Mod_Dest_Display : public Zen_Display
{
public:
    // amountIDs: the amount parameter of each destination choice, in the order of the choices.
    Zen_Mod_Dest_Display (const juce::Image& strip, const juce::String& parameterID,
                          juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& amountIDs);
    ~Zen_Mod_Dest_Display() override;

    void buildMenu() override;

    // A destination's amount as a percentage of its parameter's whole range, -100..100.
    int getAmount (int destination) const { return amounts[destination]; }

    // Delivers round(v x 200 - 100) for the parameter's normalised value v.
    class ModAmountListener : public tessel::AsyncAudioParameterListener
    {
    public:
        void storeValue (float normalisedValue) override;
    };

protected:
    juce::StringArray destinationNames;
    juce::OwnedArray<ModAmountListener> amountListeners;
    juce::Array<int> amounts;
};

namespace Zen_GUI_Helpers
{
// "ExpressionDest": 13 destinations.
class Expression_Dest_Display : public Zen_Mod_Dest_Display
{
public:
    explicit Expression_Dest_Display (juce::AudioProcessorValueTreeState& parameters);
};

// "VelocityDest": 13 destinations, then a "Zentrova2 Legacy" section of 4.
class Velocity_Dest_Display : public Zen_Mod_Dest_Display
{
public:
    explicit Velocity_Dest_Display (juce::AudioProcessorValueTreeState& parameters);
    void buildMenu() override;
};

// "PanMode".
class Pan_Mode_Display : public Zen_Display
{
public:
    explicit Pan_Mode_Display (juce::AudioProcessorValueTreeState& parameters);
};
}
