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

# Where the built bundle lies, for the install step and the real-host test.
get_target_property(ZEN_VST3_BUNDLE Zentrova3_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(ZEN_VST3_BUNDLE "${ZEN_VST3_BUNDLE}" CACHE INTERNAL "Path of the built VST3 bundle")
