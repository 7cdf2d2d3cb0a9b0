# Sourced by the script tests: a temporary folder removed at exit, and `check`, which counts
# a condition as passed or failed and names a failure on the error stream. A test ends with
# `report`, whose status is the result.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
passed=0 failed=0

check() {   # check DESCRIPTION CONDITION...
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}

report() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
