// The main of the test binaries that open real windows: the window manager's atoms are
// interned first, so windows work under a bare virtual display, and X errors are ignored
// as the standalone program ignores them, since test processes share one display.

#include "tests/support/TestEnvironment.h"
#include "testkit/WindowAtoms.h"

int main (int argc, char** argv)
{
    tessel::testkit::internWindowManagerAtoms();
    tessel::testkit::ignoreXErrorsAsTheProgramDoes();
    return tessel::test::runAllTests (argc, argv);
}
