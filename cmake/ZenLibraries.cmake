# Our libraries, one per layer (see the house plan). Sources are gathered by folder,
# so a new file in a subsystem's folder needs no change here.
#
#   zen_platform   platform/                         Linux folders, trash, reveal, atomic writes
#   zen_model      model/ (its own files and keys/)  numbers, parameter indexes, real-time
#                                                    hand-offs, tree files, chord memory
#   zen_engine     engine/ effects/                  the voice engine and the effects
#   zen_core       processor/ patches/ legacy/ and   the parameter model, the synth, the
#                  model/'s parameter folders        processor, patch storage, legacy import
#   zen_ui         gui/ editor/ browser/ tableeditor/
#
# The first three build on the framework's non-GUI modules alone (zen_juce_base); a test
# shows that building zen_engine compiles no GUI module. The parameter classes in model/'s
# folders below derive from the framework's processor classes, so they build into the
# core, which brings the GUI modules only because the framework's processor module needs
# them.

# Platform.
zen_glob_sources(ZEN_PLATFORM_SOURCES platform)
add_library(zen_platform STATIC ${ZEN_PLATFORM_SOURCES})
target_include_directories(zen_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_platform PUBLIC zen_juce_base)
zen_apply_flags(zen_platform)

# The ground floor: what the engine may use.
file(GLOB ZEN_MODEL_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/model/*.cpp"
    "${PROJECT_SOURCE_DIR}/model/*.h")
zen_glob_sources(ZEN_MODEL_KEYS_SOURCES model/keys)
add_library(zen_model STATIC ${ZEN_MODEL_SOURCES} ${ZEN_MODEL_KEYS_SOURCES})
target_include_directories(zen_model PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_model PUBLIC zen_platform zen_juce_base)
zen_apply_flags(zen_model)

# Engine and effects.
zen_glob_sources(ZEN_ENGINE_SOURCES engine effects)
add_library(zen_engine STATIC ${ZEN_ENGINE_SOURCES})
target_include_directories(zen_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_engine PUBLIC zen_model zen_juce_base)
if(TARGET zen_resources)
    target_link_libraries(zen_engine PUBLIC zen_resources)   # the reverb presets
endif()
target_precompile_headers(zen_engine PRIVATE
    <juce_core/juce_core.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_audio_basics/juce_audio_basics.h>)
zen_apply_flags(zen_engine)

# Instrument core: parameter model, synth, processor, patch storage, legacy import.
# No interface header is included from here; the editor is reached through one function
# that the interface (or the test kit's stand-in) defines.
set(ZEN_MODEL_PARAMETER_FOLDERS
    model/engineparams model/listeners model/macros model/midicc model/parameters
    model/parameterset model/settings model/tree)
zen_glob_sources(ZEN_CORE_SOURCES processor patches legacy ${ZEN_MODEL_PARAMETER_FOLDERS})
# The VST3 module's own road to the wrapper's edit controller builds into that module alone
# (it needs the plug-in format's headers and the wrapper's classes).
list(FILTER ZEN_CORE_SOURCES EXCLUDE REGEX "/processor/vst3/")
set(ZEN_VST3_ONLY_SOURCES ${PROJECT_SOURCE_DIR}/processor/vst3/ControllerEdits.cpp)
# A new folder in model/ goes to one of the two libraries above, never to neither.
zen_glob_sources(_zen_model_all model)
list(REMOVE_ITEM _zen_model_all ${ZEN_MODEL_SOURCES} ${ZEN_MODEL_KEYS_SOURCES} ${ZEN_CORE_SOURCES})
if(_zen_model_all)
    message(FATAL_ERROR "model/ files in no library (add their folder to zen_model or zen_core): ${_zen_model_all}")
endif()
add_library(zen_core STATIC ${ZEN_CORE_SOURCES})
target_include_directories(zen_core PUBLIC ${PROJECT_SOURCE_DIR})
find_library(ZEN_TINYXML_LIBRARY tinyxml REQUIRED)   # legacy patch files
find_package(SQLite3 REQUIRED)                        # the patch library's acts
target_link_libraries(zen_core PUBLIC zen_engine zen_model zen_platform zen_juce ${ZEN_TINYXML_LIBRARY} SQLite::SQLite3)
if(TARGET zen_resources)
    target_link_libraries(zen_core PUBLIC zen_resources)
endif()
target_precompile_headers(zen_core PRIVATE
    <juce_core/juce_core.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_processors/juce_audio_processors.h>)
zen_apply_flags(zen_core)

# Interface: toolkit, editor, browser, table editor.
zen_glob_sources(ZEN_UI_SOURCES gui editor browser tableeditor)
list(FILTER ZEN_UI_SOURCES EXCLUDE REGEX "/editor/plugin/")
add_library(zen_ui STATIC ${ZEN_UI_SOURCES})
target_include_directories(zen_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_ui PUBLIC zen_core zen_juce)
# The skin's decoders use the system's image libraries directly (the framework links the
# same ones), and libdeflate to inflate a whole image's pixel data in one call.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(zen_ui PRIVATE PNG::PNG JPEG::JPEG PkgConfig::LIBDEFLATE)
zen_apply_flags(zen_ui)
# See the framework's X window system through the X headers, whose macros no other source
# may meet: compiled on their own.
set_source_files_properties("${PROJECT_SOURCE_DIR}/gui/widgets/EmbeddedWindowFocus.cpp"
    "${PROJECT_SOURCE_DIR}/gui/widgets/EmbeddedFocusWatch.cpp"
    "${PROJECT_SOURCE_DIR}/gui/widgets/OwnXConnectionErrors.cpp" TARGET_DIRECTORY zen_ui
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The standalone program's shell (standalone/ without the application object, which only
# the standalone target compiles): the holder, the main window, the audio and MIDI page.
# The standalone target and its tests link it; the VST3 never does.
zen_glob_sources(ZEN_STANDALONE_SOURCES standalone)
list(FILTER ZEN_STANDALONE_SOURCES EXCLUDE REGEX "/standalone/app/")
add_library(zen_standalone STATIC ${ZEN_STANDALONE_SOURCES})
target_include_directories(zen_standalone PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_standalone PUBLIC zen_ui zen_core zen_platform zen_juce)
zen_apply_flags(zen_standalone)

# The entry points (createPluginFilter, the processor's createEditor): compiled into each
# binary that opens the editor, ahead of the libraries, so the instrument core's archive
# never depends on the interface's.
set(ZEN_CREATE_EDITOR_SOURCE ${PROJECT_SOURCE_DIR}/editor/plugin/PluginEntry.cpp)

# The test kit: rigs, stand-ins and fixture writers that tests, tools and benchmarks share
# (testkit/). Product targets never link it.
#  zen_testkit                   the rigs and fixture writers (the voice-engine rig, the
#                                parameter layout host, the legacy fixture writer)
#  zen_testkit_headless_editor   the processor's createEditor for binaries without the
#                                interface (the framework's generic editor); objects, so
#                                the core's reference to it resolves at any link position
#  zen_testkit_windows           real desktop windows under a bare virtual display (the
#                                window-manager atoms), for test and benchmark mains
zen_glob_sources(ZEN_TESTKIT_SOURCES testkit)
list(FILTER ZEN_TESTKIT_SOURCES EXCLUDE REGEX "/testkit/(headless|modalloops|windows)/")
set(_zen_testkit_units ${ZEN_TESTKIT_SOURCES})
list(FILTER _zen_testkit_units INCLUDE REGEX "\\.cpp$")
if(_zen_testkit_units)
    add_library(zen_testkit STATIC ${ZEN_TESTKIT_SOURCES})
    target_include_directories(zen_testkit PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(zen_testkit PUBLIC zen_core)
    zen_apply_flags(zen_testkit)
else()
    add_library(zen_testkit INTERFACE)
    target_include_directories(zen_testkit INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(zen_testkit INTERFACE zen_core)
endif()

zen_glob_sources(ZEN_HEADLESS_EDITOR_SOURCES testkit/headless)
add_library(zen_testkit_headless_editor OBJECT ${ZEN_HEADLESS_EDITOR_SOURCES})
target_link_libraries(zen_testkit_headless_editor PUBLIC zen_core)
zen_apply_flags(zen_testkit_headless_editor)

zen_glob_sources(ZEN_TESTKIT_WINDOWS_SOURCES testkit/windows)
add_library(zen_testkit_windows STATIC ${ZEN_TESTKIT_WINDOWS_SOURCES})
target_include_directories(zen_testkit_windows PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_testkit_windows PUBLIC X11)
zen_apply_flags(zen_testkit_windows)

# The lower layers never link the GUI modules, directly or through another library.
function(zen_check_gui_free)
    foreach(target IN LISTS ARGN)
        set(pending ${target})
        set(seen)
        while(pending)
            list(POP_FRONT pending current)
            if(current IN_LIST seen OR NOT TARGET ${current})
                continue()
            endif()
            list(APPEND seen ${current})
            if(current MATCHES "^zen_juce($|_graphics|_widgets|_processors)|^zen_ui$|^zen_core$")
                message(FATAL_ERROR "${target} links ${current}, which brings the GUI modules")
            endif()
            get_target_property(type ${current} TYPE)
            set(links)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(direct ${current} LINK_LIBRARIES)
                list(APPEND links ${direct})
            endif()
            get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
            list(APPEND links ${interface})
            list(FILTER links EXCLUDE REGEX "NOTFOUND$|^\\$<")
            list(APPEND pending ${links})
        endwhile()
    endforeach()
endfunction()
zen_check_gui_free(zen_platform zen_model zen_engine)
