#pragma once

// The icon drawings of the save dialog and the folder manager (black on transparent).

namespace tessel::upb::icons
{
extern const char* const plusSign;       // 50 x 50
extern const char* const refreshArrows;  // 51 x 37
extern const char* const folder;         // 50 x 37
extern const char* const plusInRing;     // 50 x 50
extern const char* const minusInRing;    // 50 x 50
}
