#pragma once

// What the plug-in tests ask of the built plug-in beyond the framework's host: the programs
// a host lists (through the component's units, as a validator asks), the patch a saved
// project holds, and the editor in a host's window on the virtual display, clicked through
// the display's pointer.
//
// Include it last: the X11 headers define macros that other headers must not see.

#include "tests/plugin/SavedInstrumentState.h"
#include "tests/plugin/Vst3Component.h"
#include "tests/support/TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <memory>

#include "tests/support/XPointer.h"

namespace tessel::test
{
// The plug-in's units, as a validator asks the component for them. The caller releases the
// interface.
inline Steinberg::Vst::IUnitInfo* unitsOf (juce::AudioPluginInstance& instance)
{
    auto* const component = componentOf (instance);
    if (component == nullptr)
        return nullptr;

    // The interface's identifier, spelt out: the SDK's definition lives inside the framework.
    const Steinberg::FUID unitInfoId (0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    void* queried = nullptr;
    if (component->queryInterface (unitInfoId.toTUID(), &queried) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Steinberg::Vst::IUnitInfo*> (queried);
}

inline juce::String programName (Steinberg::Vst::IUnitInfo& units, Steinberg::Vst::ProgramListID list, Steinberg::int32 program)
{
    Steinberg::Vst::String128 name {};
    if (units.getProgramName (list, program, name) != Steinberg::kResultOk)
        return {};
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)));
}

// The instrument's own state block in a state the framework's host saved: its wrapping is
// an XML block whose "IComponent" holds the component's state in base 64. Null when there
// is none.
inline std::unique_ptr<juce::XmlElement> instrumentStateInHostState (const juce::MemoryBlock& saved)
{
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    const auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};
    return instrumentStateIn (bytes);
}

// The name of the patch the plug-in plays, as the project a host saves holds it: the
// "metadata" of the instrument's own state block. Empty when the state names no patch.
inline juce::String currentPatchName (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    return patchNameIn (instrumentStateInHostState (saved).get());
}

// The editor a host opens for the plug-in, in a window of the virtual display, and the
// plug-in's own window inside the host's (the one it draws into and takes clicks in).
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : plugin (instance), editor (instance.createEditorIfNeeded()), display (XOpenDisplay (nullptr))
    {
        if (editor == nullptr || display == nullptr)
            return;
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        const auto top = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        pumpUntil ([&] { window = pluginWindowBelow (top); return window != 0; }, 30000);
    }

    ~OpenEditor()
    {
        if (editor != nullptr)
        {
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
            pumpFor (30);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The deepest mapped window of the editor's size.
    Window pluginWindowBelow (Window top) const
    {
        Window found = 0;
        xpointer::findBelow (display, top, [&] (Window w)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable
                && std::abs (attributes.width - editor->getWidth()) <= 2 && std::abs (attributes.height - editor->getHeight()) <= 2)
                found = w;
            return false;
        });
        return found;
    }

    int windowWidth() const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        return attributes.width;
    }

    // The header's next-patch arrow: the editor lays its header out on a 2600-unit-wide
    // design scaled to its width, with the arrow's centre 1681 units from the left and 36
    // down (the patch name box is centred, 650 wide; the previous arrow, 30 wide, follows it,
    // then 10 units, then the next arrow).
    void clickNextPatch() const
    {
        const double scale = windowWidth() / 2600.0;
        xpointer::click (display, window, juce::roundToInt (1681.0 * scale), juce::roundToInt (36.0 * scale));
    }

    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Display* display = nullptr;
    Window window = 0;
};
}
