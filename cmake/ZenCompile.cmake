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

# Unity builds: most of our units include the framework's GUI headers, whose parsing
# costs far more than the unit's own code, so those targets compile their sources in
# batches. The engine's own libraries stay one unit per file: some of their files pick
# instruction sets with pragmas, which must not spill into their neighbours.
option(ZEN_UNITY_BUILD "Compile the interface, core, test and tool targets in batches" ON)
set(ZEN_UNITY_BATCH_SIZE 10 CACHE STRING "Sources per batch in a unity build")

function(zen_apply_flags target)
    target_compile_options(${target} PRIVATE ${ZEN_WARNINGS} -ffp-contract=off -fno-fast-math)
    if(ZEN_UNITY_BUILD AND NOT target MATCHES "^zen_(engine|model|platform)$")
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${ZEN_UNITY_BATCH_SIZE})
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
