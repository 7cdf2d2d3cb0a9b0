# Checks from the build itself that the lower libraries stay clear of the framework's GUI
# modules (graphics, the GUI modules, the processor, utility and device modules): no
# object of theirs includes a header of those modules (the compiler's own dependency
# records, `ninja -t deps`) or is compiled with them linked in (the module definitions).
#
#   cmake -DNINJA=<ninja> -DBUILD_DIR=<built tree> -DGUI_FREE=<targets> -DGUI=<target> -P CheckLayering.cmake
#
# GUI names a target whose objects do include them, to show that the check can fail.

set(gui_headers "/juce_(gui_basics|gui_extra|graphics|audio_processors|audio_utils|audio_devices)/")

function(ninja_tool out)
    execute_process(COMMAND "${NINJA}" -C "${BUILD_DIR}" -t ${ARGN}
        OUTPUT_VARIABLE text RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ninja -t ${ARGN} failed: ${error}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The target's own objects (precompiled header included) and their compile commands.
function(objects_of target objects commands)
    ninja_tool(text commands ${target})
    string(REGEX MATCHALL "-o ([^ ]*/)?CMakeFiles/${target}\\.dir/[^ ]+" found "${text}")
    list(TRANSFORM found REPLACE "^-o " "")
    if(NOT found)
        message(FATAL_ERROR "${target} has no objects in this build")
    endif()
    string(REGEX MATCHALL "[^\n]*-o ([^ ]*/)?CMakeFiles/${target}\\.dir/[^\n]*" lines "${text}")
    set(${objects} ${found} PARENT_SCOPE)
    set(${commands} "${lines}" PARENT_SCOPE)
endfunction()

function(gui_headers_of target out)
    objects_of(${target} objects commands)
    ninja_tool(deps deps ${objects})
    string(REGEX MATCHALL "[^\n ]*${gui_headers}[^\n ]*" found "${deps}")
    string(FIND "${deps}" "deps not found" missing)
    if(NOT missing EQUAL -1)
        message(FATAL_ERROR "${target} is not built yet: build it before this check")
    endif()
    string(FIND "${commands}" "JUCE_MODULE_AVAILABLE_juce_gui_basics" gui_define)
    if(NOT gui_define EQUAL -1)
        list(APPEND found "(compiled with the GUI modules linked)")
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

foreach(target IN LISTS GUI_FREE)
    gui_headers_of(${target} found)
    if(found)
        list(REMOVE_DUPLICATES found)
        list(SUBLIST found 0 5 some)
        message(FATAL_ERROR "${target} reaches the GUI modules: ${some}")
    endif()
    message(STATUS "${target}: no GUI module")
endforeach()

gui_headers_of(${GUI} found)
if(NOT found)
    message(FATAL_ERROR "The check finds no GUI module in ${GUI} either: it checks nothing")
endif()
