#include "tools/zen-snapshot/SnapshotTargets.h"

#include "gui/skin/ArchiveImageSource.h"
#include "platform/Folders.h"

namespace juce
{
// The framework's own step of its message loop (what its dispatch loops call); the shipped
// framework build has no timed loop, so the tool steps it itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tessel::snapshot
{
namespace
{
std::vector<SnapshotTarget>& targets()
{
    static std::vector<SnapshotTarget> list;
    return list;
}
}

SnapshotTarget::Registration::Registration (SnapshotTarget target)
{
    targets().push_back (std::move (target));
}

const std::vector<SnapshotTarget>& registeredTargets()
{
    return targets();
}

const SnapshotTarget* findTarget (const juce::String& name)
{
    for (const auto& target : targets())
        if (target.name == name)
            return &target;
    return nullptr;
}

Session::Session (Request requestToUse) : request (std::move (requestToUse))
{
    // The given skin; else the installed one; else, in a build tree, the one the build packed.
    auto skin = request.skin;
#ifdef ZEN_BUILT_SKIN
    if (skin == juce::File() && ! ArchiveImageSource::defaultArchive().existsAsFile())
        skin = juce::File (ZEN_BUILT_SKIN);
#endif
    if (skin != juce::File() && skin.existsAsFile())
    {
        // Extracted images are reused across runs; this tool's own copies go first, so the
        // picture shows this archive and not one drawn earlier.
        const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
        platform::privateTempFolder().getChildFile (module).deleteRecursively();
        ArchiveImageSource::useArchive (skin);
    }
}

Session::~Session() = default;

void Session::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + juce::uint32 (std::max (0, milliseconds));
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

juce::Image drawComponent (juce::Component& component, const Request& request, juce::Colour background)
{
    const auto own = component.getLocalBounds();
    const auto size = request.size.value_or (own);
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                        .getTransformToFit (own.toFloat(), size.toFloat()));
    component.paintEntireComponent (g, true);
    return image;
}
}
