#include "model/XmlTreeReader.h"
#include "tests/support/Programs.h"

#include <gtest/gtest.h>

// Instructions inside an element are left out of the text around them, as comments are,
// and the read ends. (The reader stood still for ever on text after an instruction inside
// an element: every step went back to the instruction.) Run in a process of its own by
// the test below, since the fault holds the thread that reads.
TEST (XmlTreeReader, DISABLED_InstructionsInsideElementsAreLeftOutAndTheReadEnds)
{
    const struct
    {
        const char* text;
        const char* tree;   // nullptr: refused
    } cases[] = {
        { "<r><?x?>t</r>", "<r>t</r>" },
        { "<r>t<?x?>u</r>", "<r>tu</r>" },
        { "<r> <?x y?> <b/><?x?>t<!-- c --><?y?>u<?z?></r>", "<r><b/>tu</r>" },
        { "<r><b><?x?>t</b>v<?x?></r>", "<r><b>t</b>v</r>" },
        { "<r>t<?x</r>", nullptr },
        { "<r><?x", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto read = tessel::readXmlTree (c.text);
        if (c.tree == nullptr)
        {
            EXPECT_EQ (read.root, nullptr) << c.text;
            EXPECT_TRUE (read.error.isNotEmpty()) << c.text;
            continue;
        }
        ASSERT_NE (read.root, nullptr) << c.text << ": " << read.error;
        EXPECT_EQ (read.root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.tree) << c.text;
    }
}

TEST (XmlTreeReaderProcesses, InstructionsInsideElementsEndTheRead)
{
    const auto run = tessel::test::runOwnTest ("XmlTreeReader.DISABLED_InstructionsInsideElementsAreLeftOutAndTheReadEnds", 60000);
    ASSERT_NE (run.exitCode, -1) << "the reader did not end within a minute:\n" << run.output;
    EXPECT_TRUE (tessel::test::passedAlone (run)) << run.output;
}
