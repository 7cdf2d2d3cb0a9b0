# Our libraries, one per layer (see the house plan). Sources are gathered by folder,
# so a new file in a subsystem's folder needs no change here.

# Platform: the Linux stand-ins for the shell folders, trash, reveal, atomic writes.
zen_glob_sources(ZEN_PLATFORM_SOURCES platform)
add_library(zen_platform STATIC ${ZEN_PLATFORM_SOURCES})
target_include_directories(zen_platform PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zen_platform PUBLIC zen_juce)
zen_apply_flags(zen_platform)

# Instrument core: parameter model, processor, engine, effects, patch storage, legacy import.
# No JUCE GUI header is included from here; the editor is reached through one function
# that the interface library defines.
zen_glob_sources(ZEN_CORE_SOURCES processor engine effects patches legacy)
add_library(zen_core STATIC ${ZEN_CORE_SOURCES})
target_include_directories(zen_core PUBLIC ${PROJECT_SOURCE_DIR})
find_library(ZEN_TINYXML_LIBRARY tinyxml REQUIRED)   # legacy patch files
target_link_libraries(zen_core PUBLIC zen_platform zen_juce ${ZEN_TINYXML_LIBRARY})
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
zen_apply_flags(zen_ui)

# The entry points (createPluginFilter, the processor's createEditor): compiled into each
# binary that opens the editor, ahead of the libraries, so the instrument core's archive
# never depends on the interface's.
set(ZEN_CREATE_EDITOR_SOURCE ${PROJECT_SOURCE_DIR}/editor/plugin/PluginEntry.cpp)
