# Reads every root-relative include of our sources (`#include "folder/..."` and
# `#include <folder/...>` alike) against the table of floors (Floors.txt): a file may include only the folders its own top-level
# folder's row names. Each include that breaks the table is printed with its file, line
# and the row it breaks, and the check fails.
#
#   cmake -DSOURCE_DIR=<tree> -DFLOORS=<table> -P CheckIncludes.cmake
#
# An include of a top-level folder of the tree that has no row fails too, so a new folder
# gets its floor before anything includes it.

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT FLOORS)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<tree> -DFLOORS=<table> -P CheckIncludes.cmake")
endif()

# The table: "folder: allowed folders...", comments after '#'.
set(folders)
file(STRINGS "${FLOORS}" rows)
foreach(row IN LISTS rows)
    string(REGEX REPLACE "#.*" "" row "${row}")
    string(STRIP "${row}" row)
    if(row STREQUAL "")
        continue()
    endif()
    if(NOT row MATCHES "^([A-Za-z0-9_-]+):(.*)$")
        message(FATAL_ERROR "${FLOORS}: not a row of the table: ${row}")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" allowed)
    separate_arguments(allowed UNIX_COMMAND "${allowed}")
    list(APPEND folders ${folder})
    set(allowed_${folder} ${allowed})
endforeach()
if(NOT folders)
    message(FATAL_ERROR "${FLOORS} has no rows")
endif()

# The 1-based line of the first occurrence of text in content.
function(line_of content text out)
    string(FIND "${content}" "${text}" position)
    string(SUBSTRING "${content}" 0 ${position} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${count} + 1")
    set(${out} ${line} PARENT_SCOPE)
endfunction()

# Both spellings reach the same file through the include path, so both are read; an
# angle include whose first folder is not one of ours (the framework, the system) is not.
set(include_line "^[ \t]*#[ \t]*include[ \t]*(\"([A-Za-z0-9_.-]+)/[^\"]*\"|<([A-Za-z0-9_.-]+)/[^>]*>)")
set(broken 0)
set(checked 0)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
        "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.c")
    list(SORT sources)
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "${include_line}")
        set(content)
        foreach(include IN LISTS includes)
            string(REGEX MATCH "${include_line}" matched "${include}")
            set(target "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
            if(target IN_LIST folders)
                math(EXPR checked "${checked} + 1")
                if(target IN_LIST allowed_${folder})
                    continue()
                endif()
                set(rule "${folder} may include ${allowed_${folder}}")
            elseif(IS_DIRECTORY "${SOURCE_DIR}/${target}")
                set(rule "${target} has no row in the table of floors")
            else()
                continue()   # not a folder of ours (a system or framework header)
            endif()
            if(NOT content)
                file(READ "${source}" content)
            endif()
            string(STRIP "${include}" text)
            line_of("${content}" "${text}" line)
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
            string(REPLACE ";" ", " rule "${rule}")
            message("${shown}:${line}: ${text} breaks the floors: ${rule}")
            math(EXPR broken "${broken} + 1")
        endforeach()
    endforeach()
endforeach()

if(broken GREATER 0)
    message(FATAL_ERROR "${broken} include(s) reach a floor their folder may not (table: ${FLOORS})")
endif()
if(checked EQUAL 0)
    message(FATAL_ERROR "No root-relative include found under ${SOURCE_DIR}: the check checks nothing")
endif()
message(STATUS "${checked} root-relative includes follow the floors")
