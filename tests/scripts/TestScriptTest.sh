#!/usr/bin/env bash
# Runs scripts/test on a small stand-in project (a core test and an interface test, with
# the targets the release stage builds) through the real cmake, ctest and virtual display;
# only the package setup is left out. The options reach each stage as far as they fit: a
# stage they leave without tests says so, and options that select nothing fail.
#
#   TestScriptTest.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: TestScriptTest.sh SOURCE_DIR}
source "$source_dir/tests/scripts/checks.sh"

tree="$root/tree"
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/test" "$tree/scripts/test"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup"
chmod +x "$tree/scripts/test" "$tree/scripts/setup"
# Each test writes its build type and its label into ran.log when it runs.
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(StandIn NONE)
add_custom_target(zen_core_tests)
add_custom_target(zen_engine_tests)
enable_testing()
foreach(label core ui)
    add_test(NAME ${label}.one COMMAND sh -c "echo '${CMAKE_BUILD_TYPE} ${label}' >> '${CMAKE_SOURCE_DIR}/ran.log'")
    set_tests_properties(${label}.one PROPERTIES LABELS ${label})
endforeach()
EOF

# Runs scripts/test with the options; leaves its output in $output, its status in $status
# and the tests that ran, sorted, in $ran.
run_tests() {
    rm -f "$tree/ran.log"
    output=$(ZEN_TEST_STAGES="debug release" "$tree/scripts/test" "$@" 2>&1)
    status=$?
    ran=$(sort "$tree/ran.log" 2>/dev/null | paste -sd, -)
}

# options | tests that run (build type and label) | what the output must say
while IFS='|' read -r options expected says; do
    read -ra args <<<"$options"
    run_tests "${args[@]}"
    check "[$options] passes ($output)" test "$status" -eq 0
    check "[$options] runs $expected, not $ran" test "$ran" = "$expected"
    [ -z "$says" ] || check "[$options] says: $says ($output)" grep -qF -- "$says" <<<"$output"
done <<'EOF'
|Debug core,Debug ui,Release core|
-L core|Debug core,Release core|
-L ui|Debug ui|the release stage runs core tests only, and the options select none (-L ui): it runs none
-R ^ui|Debug ui|the release stage runs core tests only
EOF

# Options that select no test anywhere: the run fails and says that nothing was tested.
run_tests -L nothing
check "[-L nothing] fails" test "$status" -ne 0
check "[-L nothing] runs nothing ($ran)" test -z "$ran"
check "[-L nothing] says so ($output)" grep -qF "nothing was tested" <<<"$output"

report
