# Runs after a test binary is linked: lists its tests and writes one CTest entry per test
# suite (the binary with --gtest_filter=<suite>.*), so start-up is paid once per suite,
# not once per test, while `ctest -R` and `ctest -L` still select by suite and label.
#
#   cmake -DEXE=<binary> -DOUT=<file> -DPREFIX=<name> -DLABELS=<a;b> -DTIMEOUT=<s>
#         -DWORKDIR=<dir> [-DLOCK=<resource> -DLOCKED=<suite regex>] -P ZenTestSuites.cmake

execute_process(COMMAND "${EXE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKDIR}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXE} could not list its tests (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
    # Suite lines start in column 0 and end with "." (before a "# TypeParam" note).
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "(^|/)DISABLED_")
            list(APPEND suites "${suite}")
        endif()
    endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
    message(FATAL_ERROR "${EXE} lists no tests")
endif()

set(text "# Generated from `${EXE} --gtest_list_tests`.\n")
foreach(suite IN LISTS suites)
    set(name "${PREFIX}.${suite}")
    string(APPEND text "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT})\n")
    if(LOCK AND suite MATCHES "${LOCKED}")
        string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK [==[${LOCK}]==])\n")
    endif()
endforeach()
file(WRITE "${OUT}.new" "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
