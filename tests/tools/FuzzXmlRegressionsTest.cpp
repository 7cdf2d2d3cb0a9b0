// The inputs the XML reader's fuzzer once broke the reader with, replayed in every test run.

#include "tests/support/FuzzRegressions.h"
#include "tools/fuzz-xml/XmlFuzzInput.h"

TEST (XmlFuzzRegressions, KeptInputsReadSafely)
{
    tessel::test::replayKeptFuzzInputs ("tools/fuzz-xml/regressions", tessel::xmlfuzz::readXmlInput);
}
