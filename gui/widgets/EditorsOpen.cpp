/*
 * Keeps one count for the process, raised by the constructor and lowered by the destructor, whose
 * last run does the cleanup.
 */
#include "gui/widgets/EditorsOpen.h"

#include "gui/skin/DecodedImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessel::gui
{
namespace
{
int editorsOpen = 0;
}

EditorsOpen::EditorsOpen()
{
    ++editorsOpen;
}

EditorsOpen::~EditorsOpen()
{
    if (--editorsOpen > 0)
        return;
    DecodedImageCache::releaseUnused();
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
}
}
