# One static library holds every JUCE module we use, compiled once and shared
# by the libraries, the plug-in targets, the tools, the tests and the benchmarks.

add_library(zen_juce STATIC)

target_link_libraries(zen_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions(zen_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_AU=0
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=0
    INTERFACE
        $<TARGET_PROPERTY:zen_juce,COMPILE_DEFINITIONS>)

# Consumers see JUCE's headers as system headers, so -Werror applies to our code only.
target_include_directories(zen_juce SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:zen_juce,INCLUDE_DIRECTORIES>)

set_target_properties(zen_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's own sources are not ours to keep warning-free.
target_compile_options(zen_juce PRIVATE -w)
