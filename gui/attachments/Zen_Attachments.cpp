/*
 * Ties a slider or a button to its parameter so that either can report the parameter's lock, and
 * makes a slider read its parameter again whenever that broadcasts a change.
 */
#include "gui/attachments/Zen_Attachments.h"

#include "model/parameters/ZentrovaParameter.h"

Zen_SliderAttachment::Zen_SliderAttachment (juce::RangedAudioParameter* parameterToUse, juce::Slider& sliderToUse,
                                            juce::UndoManager* undoManagerToUse)
    : SliderAttachment (parameterToUse, sliderToUse, undoManagerToUse),
      instrumentParameter (dynamic_cast<ZentrovaParameter*> (parameterToUse))
{
    // A parameter of another class casts to null: the slider then registers nowhere and is never
    // reported as locked.
    if (instrumentParameter != nullptr)
        instrumentParameter->addChangeListener (this);
}

Zen_SliderAttachment::~Zen_SliderAttachment()
{
    if (instrumentParameter != nullptr)
        instrumentParameter->removeChangeListener (this);
}

bool Zen_SliderAttachment::isParameterLocked()
{
    return instrumentParameter != nullptr && instrumentParameter->locked.load();
}

void Zen_SliderAttachment::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyParameterToSlider();
}

bool Zen_ButtonAttachment::isParameterLocked()
{
    auto* p = dynamic_cast<ZentrovaParameter*> (parameter);
    return p != nullptr && p->locked.load();
}
