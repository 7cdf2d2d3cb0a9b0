# The JUCE modules we use, compiled once into static libraries shared by every target.
#
#  zen_juce_base  the modules without any GUI: core, events, data structures, audio
#                 basics, audio formats, dsp. The engine and the effects build on it alone.
#  zen_juce       everything: the base plus graphics, the GUI modules, the audio devices,
#                 the processor and utility modules. The processor class needs it (the
#                 framework's processor module brings the GUI), and so does the interface.
#
# Some framework settings change what the GUI modules compile, so those come in variants,
# and the binary being linked picks one through its ZEN_JUCE_VARIANT property:
#  (none)   the product: no modal loops, no plug-in hosting. Libraries are compiled so.
#  tests    modal loops permitted (the test helpers wait for alerts and menus).
#  host     modal loops and VST3 hosting: the plug-in test, which loads the built bundle.
# zen_test_binary() and zen_testkit set the property; a product target never does.
#
# Every module's object is built once per variant; graphics and audio devices, which no
# setting here changes, once in all.

set(ZEN_JUCE_MODULES_DIR "/usr/share/juce/modules")

# Debug information. Full by default; the test script builds with line tables only
# (-g1): backtraces and sanitizer reports keep their files and lines, and a cold build
# of everything takes far less time and disk. The framework's recommended flags ask for
# -g on their own, so they follow this setting too.
set(ZEN_DEBUG_INFO "full" CACHE STRING "Debug information in Debug builds: full (-g) or lines (-g1)")
set_property(CACHE ZEN_DEBUG_INFO PROPERTY STRINGS full lines)
if(ZEN_DEBUG_INFO STREQUAL "lines")
    set(ZEN_DEBUG_FLAG -g1)
elseif(ZEN_DEBUG_INFO STREQUAL "full")
    set(ZEN_DEBUG_FLAG -g)
else()
    message(FATAL_ERROR "ZEN_DEBUG_INFO must be full or lines, not '${ZEN_DEBUG_INFO}'")
endif()
set(CMAKE_C_FLAGS_DEBUG "${ZEN_DEBUG_FLAG}")
set(CMAKE_CXX_FLAGS_DEBUG "${ZEN_DEBUG_FLAG}")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
    set_property(TARGET juce_recommended_config_flags PROPERTY INTERFACE_COMPILE_OPTIONS
        "$<$<CONFIG:Debug>:${ZEN_DEBUG_FLAG};-O0>" "$<$<CONFIG:Release>:-O3>")
endif()

# Settings every unit that includes a framework header must agree on.
set(ZEN_JUCE_COMMON_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>
    LINUX=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0)

set(ZEN_JUCE_BASE_MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_dsp)
set(ZEN_JUCE_GRAPHICS_MODULES juce_graphics juce_audio_devices)
set(ZEN_JUCE_WIDGET_MODULES juce_gui_basics juce_gui_extra)
set(ZEN_JUCE_PROCESSOR_MODULES juce_audio_processors juce_audio_utils)

# The module's own sources, definitions and outside libraries (other modules excluded:
# the libraries below chain those).
function(_zen_juce_module_parts module sources definitions links)
    get_target_property(src juce::${module} INTERFACE_SOURCES)
    get_target_property(defs juce::${module} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(libs juce::${module} INTERFACE_LINK_LIBRARIES)
    list(FILTER defs INCLUDE REGEX "^JUCE_MODULE_AVAILABLE_")
    set(outside)
    foreach(lib IN LISTS libs)
        if(NOT lib MATCHES "^(juce::)?juce_[a-z_]+$" OR lib MATCHES "_headers$|^juce::juce_atomic_wrapper$")
            list(APPEND outside ${lib})
        endif()
    endforeach()
    set(${sources} ${src} PARENT_SCOPE)
    set(${definitions} ${defs} PARENT_SCOPE)
    set(${links} ${outside} PARENT_SCOPE)
endfunction()

# zen_juce_library(<name> MODULES <modules...> [DEFINITIONS <defs...>] [LINK <libs...>])
function(zen_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS;LINK" ${ARGN})
    add_library(${name} STATIC)
    foreach(module IN LISTS ARG_MODULES)
        _zen_juce_module_parts(${module} src defs links)
        target_sources(${name} PRIVATE ${src})
        target_compile_definitions(${name} PUBLIC ${defs})
        target_link_libraries(${name} PUBLIC ${links})
    endforeach()
    target_compile_definitions(${name} PUBLIC ${ZEN_JUCE_COMMON_DEFINITIONS} ${ARG_DEFINITIONS})
    # Consumers see the framework's headers as system headers, so -Werror applies to our
    # code only.
    target_include_directories(${name} SYSTEM PUBLIC ${ZEN_JUCE_MODULES_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} juce::juce_recommended_config_flags)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    # The framework's own sources are not ours to keep warning-free.
    target_compile_options(${name} PRIVATE -w)
endfunction()

zen_juce_library(zen_juce_base MODULES ${ZEN_JUCE_BASE_MODULES})
zen_juce_library(zen_juce_graphics MODULES ${ZEN_JUCE_GRAPHICS_MODULES}
    LINK zen_juce_base juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

# The program plays through ALSA and JACK. The JACK library is opened at run time, so a
# machine without it still runs on ALSA; only the device module reads this setting.
target_compile_definitions(zen_juce_graphics PRIVATE JUCE_JACK=1 JUCE_JACK_CLIENT_NAME="Zentrova3")

# The variants of the modules that the settings above change.
set(_zen_host_headers juce::juce_vst3_headers)
foreach(variant product tests host)
    set(modal 0)
    set(hosting 0)
    if(NOT variant STREQUAL "product")
        set(modal 1)
    endif()
    if(variant STREQUAL "host")
        set(hosting 1)
    endif()
    if(NOT variant STREQUAL "host")   # hosting does not change the widgets
        zen_juce_library(zen_juce_widgets_${variant} MODULES ${ZEN_JUCE_WIDGET_MODULES}
            DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=${modal}
            LINK zen_juce_graphics)
        if(modal)
            # The event module is shared and built without modal loops: the test builds
            # of the widgets bring the one loop runner they call.
            target_sources(zen_juce_widgets_${variant} PRIVATE
                ${PROJECT_SOURCE_DIR}/testkit/modalloops/ModalLoopRunner.cpp)
        endif()
    endif()
    set(widgets zen_juce_widgets_${variant})
    if(variant STREQUAL "host")
        set(widgets zen_juce_widgets_tests)
    endif()
    zen_juce_library(zen_juce_processors_${variant} MODULES ${ZEN_JUCE_PROCESSOR_MODULES}
        DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=${modal} JUCE_PLUGINHOST_VST3=${hosting}
        LINK ${widgets})
endforeach()

# Everything, in the variant the binary being linked asks for.
add_library(zen_juce INTERFACE)
set(_zen_variant "$<TARGET_PROPERTY:ZEN_JUCE_VARIANT>")
target_link_libraries(zen_juce INTERFACE
    "$<$<STREQUAL:${_zen_variant},>:zen_juce_processors_product>"
    "$<$<STREQUAL:${_zen_variant},tests>:zen_juce_processors_tests>"
    "$<$<STREQUAL:${_zen_variant},host>:zen_juce_processors_host>")
