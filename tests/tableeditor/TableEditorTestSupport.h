#pragma once

// A table editor window over a real instrument in a fresh home, and the mouse path of the
// wavetable page: a pointer move over the key frame's editor, then a press.

#include "engine/tables/TableSet.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tableeditor/TableEditorWindow.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace tessel::test
{
struct FreshHome
{
    FreshHome() { isolateHome(); }
};

struct InstrumentWithTableEditor : FreshHome
{
    Zentrova3AudioProcessor processor;
    tessel::InstrumentContext context { processor.makeInstrumentContext() };
    std::unique_ptr<TableEditorWindow> window { std::make_unique<TableEditorWindow> (context) };

    TableEditor& editor() { return window->getTableEditor(); }
    TableSet& tables() { return *context.tables; }
    tessel::tables::WavetableComponent& osc1() { return editor().getWavetablePage (0); }

    // The press the page hears from its key frame's editor at a point of the display area
    // (fractions of its width and height), after the pointer moved there.
    static void stampAt (tessel::tables::WavetableComponent& page, float fx, float fy)
    {
        auto* frameEditor = page.getVisibleFrameEditor();
        ASSERT_NE (frameEditor, nullptr);
        const juce::Point<float> at (fx * (float) frameEditor->getWidth(), fy * (float) frameEditor->getHeight());
        page.mouseMove (mouseAt (*frameEditor, at));
        page.mouseDown (mouseAt (*frameEditor, at, juce::ModifierKeys::leftButtonModifier));
    }

    // Button clicks and value listeners arrive through the message loop.
    static void settle() { pumpFor (30); }

    static void setGrid (tessel::tables::TableComponentBase& page, int columns, int rows)
    {
        page.setGridColumns (columns);
        page.setGridRows (rows);
        page.updateGrid();
    }
};

struct TableEditorOnInstrument : InstrumentWithTableEditor, testing::Test
{
};
}
