# The VST3 plug-in's program list reaches the processor from the audio thread.
#
# The plug-in offers its 128 program-change slots as a VST3 program list, and the
# framework gives that list its program-change parameter. A host changes the program by
# sending that parameter to the processor (Ardour sends nothing else when a MIDI program
# change reaches an instrument track); the framework's wrapper of this version stores the
# value and tells the processor nothing: only an edit controller that a host also tells
# reaches setCurrentProgram, and Ardour does not tell it.
#
# So the wrapper is compiled from a copy that also hands the processor's setCurrentProgram
# the program of the parameter's last point in the block, every time a host sends it (a
# program change repeated after another patch was chosen loads again, as a MIDI one does).
# The processor takes it on any thread without locking or allocating.
#
# A host may send the parameter any number. One that is not a number in 0..1 (NaN, an
# infinity, a negative value, a value above 1) names no program: neither the processor's
# pass nor the edit controller's parameter changes anything for it (unchecked, NaN and
# negative values came out as program 0, values above 1 as the last program).
#
# Nothing else of the wrapper changes. The copy is made at configure time from the
# installed module, and the configure stops when a text it changes is not found (another
# framework version).

set(_zen_vst3_module "${ZEN_JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_zen_vst3_original "${_zen_vst3_module}/VST3/juce_VST3_Wrapper.cpp")
set(_zen_vst3_patched "${PROJECT_BINARY_DIR}/juce-vst3/juce_audio_plugin_client_VST3.cpp")

file(READ "${_zen_vst3_original}" _zen_vst3_text)

set(_zen_vst3_anchor "                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))")
string(FIND "${_zen_vst3_text}" "${_zen_vst3_anchor}" _zen_vst3_at)
if(_zen_vst3_at EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 wrapper (${_zen_vst3_original}) is not the one "
                        "cmake/ZenVst3ProgramChanges.cmake was written for: its parameter pass was not found.")
endif()

string(CONCAT _zen_vst3_program_points
    "                // Zentrova3: the program-change parameter's last point is a program\n"
    "                // change, taken by the processor on this thread.\n"
    "                if (auto* programParameter = comPluginInstance->getProgramParameter();\n"
    "                    programParameter != nullptr && vstParamID == comPluginInstance->getProgramParamID())\n"
    "                {\n"
    "                    if (const auto change = getPointFromQueue (paramQueue, numPoints - 1);\n"
    "                        change && change->value >= 0.0 && change->value <= 1.0)\n"
    "                    {\n"
    "                        const auto numPrograms = pluginInstance->getNumPrograms();\n"
    "                        setValueAndNotifyIfChanged (*programParameter, (float) change->value);\n"
    "                        pluginInstance->setCurrentProgram (jmin (numPrograms - 1, (int) (change->value * numPrograms)));\n"
    "                    }\n"
    "                }\n"
    "                else\n")
string(REPLACE "${_zen_vst3_anchor}" "${_zen_vst3_program_points}${_zen_vst3_anchor}" _zen_vst3_text "${_zen_vst3_text}")

# The edit controller's program parameter, as a host sets it on its side.
set(_zen_vst3_controller_anchor "            const auto programValue = getProgramValueFromNormalised (v);")
string(FIND "${_zen_vst3_text}" "${_zen_vst3_controller_anchor}" _zen_vst3_at)
if(_zen_vst3_at EQUAL -1)
    message(FATAL_ERROR "The framework's VST3 wrapper (${_zen_vst3_original}) is not the one "
                        "cmake/ZenVst3ProgramChanges.cmake was written for: its program parameter was not found.")
endif()
string(CONCAT _zen_vst3_controller_check
    "            // Zentrova3: a value that is not a number in 0..1 names no program.\n"
    "            if (! (v >= 0.0 && v <= 1.0))\n"
    "                return false;\n"
    "\n")
string(REPLACE "${_zen_vst3_controller_anchor}" "${_zen_vst3_controller_check}${_zen_vst3_controller_anchor}"
       _zen_vst3_text "${_zen_vst3_text}")

# The copy lives elsewhere: its includes relative to the module's folder name the module.
string(REPLACE "#include \"../utility/" "#include \"${_zen_vst3_module}/utility/" _zen_vst3_text "${_zen_vst3_text}")

# Replaced only when it changes, so a configure does not rebuild the plug-in.
file(WRITE "${_zen_vst3_patched}.new" "${_zen_vst3_text}")
file(COPY_FILE "${_zen_vst3_patched}.new" "${_zen_vst3_patched}" ONLY_IF_DIFFERENT)
file(REMOVE "${_zen_vst3_patched}.new")

set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_zen_vst3_patched}")
