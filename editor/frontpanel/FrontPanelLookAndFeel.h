#pragma once

// The front panel's look-and-feel, shared by every front panel of the process and made the
// framework's default while at least one exists, so popup menus and tooltip windows of
// the whole editor draw with it.
//
// Users are counted: a host may open two editors (of one instance or of two), and closing
// one must not strip the other's styling. The first user installs the default, the last
// one removes it (only if it is still ours). Message thread only.

#include "gui/lookandfeel/Zen_LookAndFeel.h"

namespace tessel
{
class FrontPanelLookAndFeel
{
public:
    FrontPanelLookAndFeel();
    ~FrontPanelLookAndFeel();

    Zen_LookAndFeel& get() const noexcept;

    // How many front panels use it now (0 when none).
    static int users() noexcept;

private:
    struct Shared;
    juce::SharedResourcePointer<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (FrontPanelLookAndFeel)
};
} // namespace tessel
