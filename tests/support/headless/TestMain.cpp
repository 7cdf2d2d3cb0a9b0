// The main of the test binaries that build without any GUI module (the engine's).

#include "tests/support/TestEnvironment.h"

int main (int argc, char** argv)
{
    return tessel::test::runAllTests (argc, argv);
}
