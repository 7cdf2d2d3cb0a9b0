#pragma once

// The title strip above a browser list. With the search flag set (the patch list's
// header) the title moves to the left and the search field fills the middle half.
// Message thread.

#include "browser/widgets/BrowserWidgets.h"

namespace tessel::upb
{
class ListHeader : public GUI_Base, public juce::Component
{
public:
    explicit ListHeader (const juce::String& title);

    bool showsSearchBar = false;
    SearchBar textBar;
    juce::String title;

    void setShowsSearchBar (bool shouldShow);
    void paint (juce::Graphics&) override;
    void resized() override;
};
}
