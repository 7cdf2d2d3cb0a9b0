# Compile rules for our own code.
#  - Warnings are errors in our code only (JUCE's headers come in as system headers).
#  - No fused multiply-add contraction and never fast-math: the engine's results are
#    reproducible bit for bit, and the vector paths are compared with the scalar ones.
#  - Baseline x86-64 (SSE2).

# GCC 12 reports a false dangling pointer inside the framework's listener lists when they
# are inlined into our code at -O3.
set(ZEN_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND ZEN_WARNINGS -Wno-dangling-pointer)
endif()

# Unity builds: every unit of ours includes the framework's headers, whose parsing (or
# precompiled image) costs far more than the unit's own code, so targets compile their
# sources in batches of at most ZEN_UNITY_BATCH_SIZE.
#  - In a library a batch holds the sources of one folder, so a tool that links one piece
#    of it does not pull in its folder's neighbours (the processor, say, with the editor
#    it needs).
#  - A program links all its sources anyway, so its batches span a whole top-level folder
#    (tests/browser, tests/editor, ...).
#  - A source that picks an instruction set (ZEN_BEGIN_INSTRUCTION_SET of
#    engine/isa/InstructionSet.h, or a target pragma of its own) compiles alone: the wider
#    set must not spill into its neighbours.
option(ZEN_UNITY_BUILD "Compile our targets' sources in batches" ON)
set(ZEN_UNITY_BATCH_SIZE 10 CACHE STRING "At most this many sources per batch in a unity build")

function(_zen_unity_groups target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(type ${target} TYPE)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR source MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            get_target_property(base ${target} SOURCE_DIR)
            set(source "${base}/${source}")
        endif()
        set(pragmas "")
        if(EXISTS "${source}")   # generated sources are written at build time, without pragmas
            file(STRINGS "${source}" pragmas
                 REGEX "^[ \t]*(#[ \t]*pragma[ \t]+(GCC[ \t]+target|clang[ \t]+attribute)|ZEN_BEGIN_INSTRUCTION_SET[ \t]*\\()")
        endif()
        if(pragmas)
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
        if(type STREQUAL "EXECUTABLE")
            if(folder MATCHES "^tests/")
                string(REGEX REPLACE "^(tests/[^/]+).*" "\\1" folder "${folder}")
            else()
                string(REGEX REPLACE "^([^/]+).*" "\\1" folder "${folder}")
            endif()
        endif()
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED _count_${key})
            set(_count_${key} 0)
        endif()
        math(EXPR part "${_count_${key}} / ${ZEN_UNITY_BATCH_SIZE}")
        math(EXPR _count_${key} "${_count_${key}} + 1")
        set(group "${folder}")
        string(MAKE_C_IDENTIFIER "${group}_${part}" group)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${group}")
    endforeach()
endfunction()

function(zen_apply_flags target)
    target_compile_options(${target} PRIVATE ${ZEN_WARNINGS} -ffp-contract=off -fno-fast-math)
    # Nothing of ours is exported from a binary unless it says so: the plug-in's module
    # exports only the entry points its host calls (see ZenPlugin.cmake), as the
    # framework's own libraries already do.
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(ZEN_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # A batch includes its sources, so GCC takes a test fixture in an anonymous
            # namespace for one declared in a header.
            target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
        endif()
        _zen_unity_groups(${target})
    endif()
endfunction()

# Gathers the sources of the given folders (relative to the source root).
function(zen_glob_sources out)
    set(result)
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${folder}/*.cpp"
            "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# A tool whose output or behaviour the core tests check must be built before they run.
# (Deferred: the test target is defined after the tools.)
function(_zen_tests_need tool)
    if(TARGET zen_core_tests)
        add_dependencies(zen_core_tests ${tool})
    endif()
endfunction()

function(zen_tests_need tool)
    # A deferred call reads its arguments when it runs, so the name is written in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _zen_tests_need [[${tool}]])")
endfunction()
