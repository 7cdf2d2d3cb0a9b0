#include "effects/reverb/ReverbPresets.h"
#include "EmbeddedResourceTable.h"   // the resource table, generated from resources/

// The preset texts are the embedded resources generated from resources/reverb/ (the
// generated table is a bottom-layer library; see patches/resources/EmbeddedResources.h).

namespace tessel::ReverbPresets
{
namespace
{
    constexpr const char* fileNames[count] = {
        "01 Reverb - Slapback.xml",
        "02 Reverb - Small.xml",
        "03 Reverb - Medium.xml",
        "04 Reverb - Large.xml",
        "05 Reverb - Fucking Large.xml",
    };
}

const char* fileName (int index) noexcept
{
    return index >= 0 && index < count ? fileNames[index] : nullptr;
}

const char* text (int index) noexcept
{
    if (index < 0 || index >= count)
        return nullptr;
    int size = 0;
    return tessel::resources::findResourceByFileName (fileNames[index], size);
}
}
