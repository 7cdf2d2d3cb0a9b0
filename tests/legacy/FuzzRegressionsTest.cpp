// The inputs the legacy fuzzer once broke the readers with, replayed in every test run.

#include "tests/support/FuzzRegressions.h"
#include "tools/fuzz-legacy/LegacyFuzzInput.h"

TEST (LegacyFuzzRegressions, KeptInputsReadSafely)
{
    tessel::test::replayKeptFuzzInputs ("tools/fuzz-legacy/regressions", tessel::legacyfuzz::readLegacyInput);
}
