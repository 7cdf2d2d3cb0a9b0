/*
 * Holds five black icons as complete SVG documents in string constants. Each is written as
 * adjacent raw literals that are joined without line breaks. A drawing must not contain a closing
 * parenthesis directly followed by a double quote, as a rotate() transform would, since that ends
 * the literal.
 */
#include "browser/savemenu/DialogIcons.h"

namespace tessel::upb::icons
{
const char* const plusSign =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 50" width="50" height="50">)"
    R"(<path d="M21 6 H29 V21 H44 V29 H29 V44 H21 V29 H6 V21 H21 Z" fill="#000000"/>)"
    R"(</svg>)";

// The second arrow is the first turned by half a circle about the middle (25.5, 18.5), so the
// start at y 4 becomes y 33.
const char* const refreshArrows =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 51 37" width="51" height="37">)"
    R"(<path d="M25.5 4 A14.5 14.5 0 0 1 39.6 15 L44 15 L37 24 L30 15 L34.4 15 A9.5 9.5 0 0 0 25.5 9 A9.5 9.5 0 0 0 18.6 12 L15 8.4 A14.5 14.5 0 0 1 25.5 4 Z" fill="#000000"/>)"
    R"(<path d="M25.5 33 A14.5 14.5 0 0 1 11.4 22 L7 22 L14 13 L21 22 L16.6 22 A9.5 9.5 0 0 0 25.5 28 A9.5 9.5 0 0 0 32.4 25 L36 28.6 A14.5 14.5 0 0 1 25.5 33 Z" fill="#000000"/>)"
    R"(</svg>)";

const char* const folder =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 37" width="50" height="37">)"
    R"(<path d="M3 5 Q3 2 6 2 H18 L22 6 H44 Q47 6 47 9 V32 Q47 35 44 35 H6 Q3 35 3 32 Z M7 10 V31 H43 V10 Z" fill="#000000" fill-rule="evenodd"/>)"
    R"(</svg>)";

// SVG leaves out an arc that ends where it starts, so each circle stops 0.01 short and Z closes
// it. Even-odd filling then leaves only the ring between the radii 19 and 23.
const char* const plusInRing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 50" width="50" height="50">)"
    R"(<path d="M25 2 A23 23 0 1 1 24.99 2 Z M25 6 A19 19 0 1 0 25.01 6 Z" fill="#000000" fill-rule="evenodd"/>)"
    R"(<path d="M22.5 13 H27.5 V22.5 H37 V27.5 H27.5 V37 H22.5 V27.5 H13 V22.5 H22.5 Z" fill="#000000"/>)"
    R"(</svg>)";

const char* const minusInRing =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 50" width="50" height="50">)"
    R"(<path d="M25 2 A23 23 0 1 1 24.99 2 Z M25 6 A19 19 0 1 0 25.01 6 Z" fill="#000000" fill-rule="evenodd"/>)"
    R"(<path d="M13 22.5 H37 V27.5 H13 Z" fill="#000000"/>)"
    R"(</svg>)";
}
