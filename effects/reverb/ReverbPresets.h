#pragma once

// The five compiled-in reverb presets ("savedParams" documents of "PARAM" elements with
// "id" and "value"), indexed 0 (Slapback) to 4 (Huge). Their sources are the files under
// resources/reverb/, whose names are listed here.

namespace tessel::ReverbPresets
{
    constexpr int count = 5;

    // Source file name of preset index (the name of its embedded resource).
    const char* fileName (int index) noexcept;

    // The preset's XML text, or nullptr outside 0..4.
    const char* text (int index) noexcept;
}
