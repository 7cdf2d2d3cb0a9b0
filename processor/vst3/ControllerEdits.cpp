// The VST3 plug-in's road for an edit told on a host's thread that the framework does not
// take for its message thread (HostLink::EditTeller): a host's activation and save come on
// its UI thread, where a VST3 edit controller speaks to the host, but while the plug-in's
// own message loop runs the framework's wrapper would only keep the value for the next
// block. Here the edit goes to the wrapper's edit controller as the wrapper makes one on its
// message thread: the controller's own view of the parameter first, then the gesture with
// the value to the host's component handler.
//
// The same road reads the controller's view of a parameter (HostLink::ViewReader): what the
// host shows, which a save goes by.
//
// Compiled into the VST3 module only; the link learns of it as the module loads.

#include "model/parameters/HostLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
bool tellControllerEdit (juce::AudioProcessorListener& listener, int parameterIndex, float value)
{
    auto* controller = dynamic_cast<Steinberg::Vst::EditController*> (&listener);
    if (controller == nullptr || controller->getComponentHandler() == nullptr)
        return false;

    // The wrapper lists the processor's parameters first, in their order.
    Steinberg::Vst::ParameterInfo info {};
    if (controller->getParameterInfo (parameterIndex, info) != Steinberg::kResultOk)
        return false;

    controller->setParamNormalized (info.id, static_cast<double> (value));
    controller->beginEdit (info.id);
    controller->performEdit (info.id, static_cast<double> (value));
    controller->endEdit (info.id);
    return true;
}

// What the controller shows of the parameter: its own view, which the host's writes and
// undos set.
bool readControllerView (juce::AudioProcessorListener& listener, int parameterIndex, float& value)
{
    auto* controller = dynamic_cast<Steinberg::Vst::EditController*> (&listener);
    if (controller == nullptr)
        return false;

    Steinberg::Vst::ParameterInfo info {};
    if (controller->getParameterInfo (parameterIndex, info) != Steinberg::kResultOk)
        return false;

    value = static_cast<float> (controller->getParamNormalized (info.id));
    return true;
}

struct Registration
{
    Registration()
    {
        tessel::HostLink::setEditTeller (&tellControllerEdit);
        tessel::HostLink::setViewReader (&readControllerView);
    }
    ~Registration()
    {
        tessel::HostLink::setEditTeller (nullptr);
        tessel::HostLink::setViewReader (nullptr);
    }
} registration;
}
