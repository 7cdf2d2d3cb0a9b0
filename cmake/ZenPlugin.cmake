# The deliverables: the VST3 plug-in and the standalone program, from one code base.

juce_add_plugin(Zentrova3
    PRODUCT_NAME "Zentrova3"
    COMPANY_NAME "Tessel"
    VERSION 1.0.2
    PLUGIN_MANUFACTURER_CODE Tess
    PLUGIN_CODE Zen3
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Zentrova3 PRIVATE ${ZEN_CREATE_EDITOR_SOURCE})
target_link_libraries(Zentrova3 PRIVATE zen_ui zen_core zen_platform zen_juce)
zen_apply_flags(Zentrova3)

# Edits told on a host's thread go to the wrapper's edit controller (processor/vst3/).
target_sources(Zentrova3_VST3 PRIVATE ${ZEN_VST3_ONLY_SOURCES})
target_include_directories(Zentrova3_VST3 PRIVATE ${PROJECT_SOURCE_DIR})
set_source_files_properties(${ZEN_VST3_ONLY_SOURCES} PROPERTIES
    COMPILE_OPTIONS "${ZEN_WARNINGS};-ffp-contract=off;-fno-fast-math")

# The program's application object is ours (standalone/app/): only the standalone target
# compiles it, and only there does the framework leave the application object to us. The
# rest of the shell comes from zen_standalone.
zen_glob_sources(ZEN_STANDALONE_APP_SOURCES standalone/app)
target_sources(Zentrova3_Standalone PRIVATE ${ZEN_STANDALONE_APP_SOURCES})
# The shell creates the processor through the plug-in's entry point, which lives in the
# shared code that the framework links ahead of it: the shared code comes again after it.
target_link_libraries(Zentrova3_Standalone PRIVATE zen_standalone $<TARGET_FILE:Zentrova3>)
target_compile_definitions(Zentrova3_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
# Our rules for our files only: the target also compiles the framework's client sources.
set_source_files_properties(${ZEN_STANDALONE_APP_SOURCES} PROPERTIES
    COMPILE_OPTIONS "${ZEN_WARNINGS};-ffp-contract=off;-fno-fast-math")

# The module exports its entry points alone. Our code is compiled with hidden visibility
# (zen_apply_flags) and the framework's libraries are too, but instantiations of the
# standard library's templates over its own types keep the visibility the library gives
# them; the version script hides those as well.
set(ZEN_VST3_EXPORTS "${PROJECT_SOURCE_DIR}/cmake/Zentrova3Vst3.map")
target_link_options(Zentrova3_VST3 PRIVATE "LINKER:--version-script=${ZEN_VST3_EXPORTS}")
set_property(TARGET Zentrova3_VST3 APPEND PROPERTY LINK_DEPENDS "${ZEN_VST3_EXPORTS}")

# Where the built bundle lies, for the install step and the real-host test.
get_target_property(ZEN_VST3_BUNDLE Zentrova3_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(ZEN_VST3_BUNDLE "${ZEN_VST3_BUNDLE}" CACHE INTERNAL "Path of the built VST3 bundle")

# What the plug-in carries in its bundle's Contents/Resources, read when the data folder
# lacks it: the skin archive, so a plug-in copied on its own still shows its face. (The
# first sound needs no file: the initial patch and its tables are compiled in.) The bundle
# path is spelt out from the plug-in's output folder because a custom command's output
# may use the configuration but not target properties.
get_target_property(_zen_products_folder Zentrova3 LIBRARY_OUTPUT_DIRECTORY)
set(ZEN_VST3_RESOURCES "${_zen_products_folder}/VST3/Zentrova3.vst3/Contents/Resources")
set(ZEN_VST3_SKIN_ARCHIVE "${PROJECT_BINARY_DIR}/skin/data.cpt5")   # drawn and packed by the zen_skin target
add_custom_command(
    OUTPUT "${ZEN_VST3_RESOURCES}/data.cpt5"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZEN_VST3_RESOURCES}"
    COMMAND ${CMAKE_COMMAND} -E copy "${ZEN_VST3_SKIN_ARCHIVE}" "${ZEN_VST3_RESOURCES}/data.cpt5"
    DEPENDS "${ZEN_VST3_SKIN_ARCHIVE}" zen_skin
    COMMENT "Copying the skin archive into the VST3 bundle"
    VERBATIM)
add_custom_target(zen_vst3_resources DEPENDS "${ZEN_VST3_RESOURCES}/data.cpt5")
add_dependencies(Zentrova3_VST3 zen_vst3_resources)

