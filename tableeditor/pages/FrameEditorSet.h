#pragma once

// The key-frame editors of a table page: one per key frame of the page's table, all laid
// over the display area, and in 2D only the one at the current table position visible.
// The page says how an editor is made and wired to it, how it is unwired again, and which
// key frame an editor edits; the set owns the editors and keeps them on the page.
// Message thread only.

#include "engine/tables/TableBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessel::tables
{
template <typename Editor>
class FrameEditorSet
{
public:
    struct Wiring
    {
        // A new editor for the key frame, already wired to the page.
        std::function<std::unique_ptr<Editor> (SourceBase*)> make;
        // Undoes what `make` wired, before the editor leaves the page.
        std::function<void (Editor&)> unwire;
        // The table position of the editor's key frame, or -1 when it edits none.
        std::function<int (const Editor&)> positionOf;
    };

    FrameEditorSet (juce::Component& pageToUse, Wiring wiringToUse)
        : page (pageToUse), wiring (std::move (wiringToUse))
    {
    }

    ~FrameEditorSet() { clear(); }

    int size() const noexcept { return editors.size(); }
    Editor* operator[] (int index) const noexcept { return editors[index]; }
    Editor** begin() const noexcept { return editors.begin(); }
    Editor** end() const noexcept { return editors.end(); }

    // Replaces the editors with one per key frame of the table, over the area; the one at
    // the position shows when `shown` is true.
    void build (const TableBase& table, juce::Rectangle<int> area, int position, bool shown)
    {
        clear();
        for (int i = 0; i < table.getNumSources(); ++i)
        {
            auto* e = editors.add (wiring.make (table.getSource (i)).release());
            e->setBounds (area);
            page.addChildComponent (e);
            e->setVisible (shown && wiring.positionOf (*e) == position);
        }
    }

    // Shows only the editor at the position, or none when `shown` is false. True when one
    // shows (the page shows its grid over it).
    bool showOnly (int position, bool shown = true)
    {
        bool any = false;
        for (auto* e : editors)
        {
            const bool here = shown && wiring.positionOf (*e) == position;
            e->setVisible (here);
            any = any || here;
        }
        return any;
    }

    Editor* findVisible() const
    {
        for (auto* e : editors)
            if (e->isVisible())
                return e;
        return nullptr;
    }

    void setBounds (juce::Rectangle<int> area)
    {
        for (auto* e : editors)
            e->setBounds (area);
    }

    void clear()
    {
        for (auto* e : editors)
        {
            wiring.unwire (*e);
            page.removeChildComponent (e);
        }
        editors.clear();
    }

private:

    juce::Component& page;
    Wiring wiring;
    juce::OwnedArray<Editor> editors;
};
}
