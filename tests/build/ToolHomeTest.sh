#!/usr/bin/env bash
# The build's own programs leave nothing in the home of whoever builds. The skin step (the
# skin drawn and packed) and the resource step run here as the build runs them, from the
# commands ninja holds for them, with their outputs moved to scratch folders, in a fresh
# home; afterwards that home must be empty. (The programs share the product's code, which
# keeps records below the home.)
#
#   ToolHomeTest.sh NINJA BUILD_DIR SOURCE_DIR
set -uo pipefail
ninja=${1:?usage: ToolHomeTest.sh NINJA BUILD_DIR SOURCE_DIR}
build=${2:?usage: ToolHomeTest.sh NINJA BUILD_DIR SOURCE_DIR}
source_dir=${3:?usage: ToolHomeTest.sh NINJA BUILD_DIR SOURCE_DIR}
source "$source_dir/tests/scripts/checks.sh"

home="$root/home"
mkdir -p "$home" "$root/skin" "$root/generated/zen_resources"
cp "$build/generated/zen_resources/manifest.txt" "$root/generated/zen_resources/"

for output in skin/data.cpt5 generated/zen_resources/zen_resources.cpp; do
    command=$("$ninja" -C "$build" -t commands -s "$output")
    check "$output: the build has a step for it" test -n "$command"
    scratch=${command//"$build/skin/"/"$root/skin/"}
    scratch=${scratch//"$build/generated/"/"$root/generated/"}
    check "$output: the step writes into the build folder's $(dirname "$output")" test "$scratch" != "$command"
    env -u XDG_DOCUMENTS_DIR -u XDG_DESKTOP_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
        sh -c "$scratch" >"$root/step.log" 2>&1
    status=$?
    check "$output: the step runs ($(tail -n 5 "$root/step.log"))" test "$status" -eq 0
    check "$output: the step wrote its output" test -s "$root/$output"
done

left=$(cd "$home" && find . -mindepth 1 | sort | head -n 20)
check "the home stays empty, but holds: $left" test -z "$left"

report
