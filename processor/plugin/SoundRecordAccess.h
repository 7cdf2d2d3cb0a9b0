#pragma once

// How a VST3 test host reaches an instance's sound record (engine/events/SoundRecord.h):
// it asks the plug-in's component for the interface named by `iid` and gets this object,
// whose first three functions are laid out as every VST3 interface's are (none of them
// owns anything: the object lives as long as the instance). Only a host that knows this
// identifier asks for it; a host that does not never sees it.

#include "engine/events/SoundRecord.h"

#include <cstdint>
#include <cstring>

namespace tessel::plugin
{
class SoundRecordAccess final
{
public:
    static constexpr char iid[16] = { 'Z', 'e', 'n', '3', 'S', 'o', 'u', 'n', 'd', 'R', 'e', 'c', 'o', 'r', 'd', '1' };

    explicit SoundRecordAccess (const SoundRecord& recordToShow) noexcept : shown (recordToShow) {}

    static bool isAskedFor (const char* asked) noexcept { return std::memcmp (asked, iid, sizeof (iid)) == 0; }

    // queryInterface, addRef and release, the only virtual functions (so the first three
    // entries of the table, as a VST3 interface has them).
    virtual std::int32_t queryInterfaceOfRecord (const char* asked, void** object) noexcept
    {
        *object = isAskedFor (asked) ? this : nullptr;
        return *object != nullptr ? 0 : 1;
    }
    virtual std::uint32_t addRefOfRecord() noexcept { return 1; }
    virtual std::uint32_t releaseOfRecord() noexcept { return 1; }

    const SoundRecord& record() const noexcept { return shown; }

private:
    const SoundRecord& shown;
};
}
