/*
 * Holds the browser's icons as SVG text compiled into the program and hands them out by index from
 * a constant table, so a returned reference stays valid while the program runs.
 */
#include "patches/manager/BrowserIconDocuments.h"

namespace tessel::upb
{
namespace
{
    const char* const filledHeart =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 45">)"
        R"(<path fill="#ffffff" d="M25 44 L5.2 24.6 C-1.4 18 -1.4 8.2 5 3.2 C11 -1.5 19.6 0.4 25 7.6)"
        R"( C30.4 0.4 39 -1.5 45 3.2 C51.4 8.2 51.4 18 44.8 24.6 Z"/></svg>)";

    const char* const heartOutline =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 44">)"
        R"(<path fill="none" stroke="#ffffff" stroke-width="4" stroke-linejoin="round")"
        R"( d="M25 40.5 L7 22.8 C2 17.8 2 10.2 6.8 6.3 C11.6 2.5 18.6 4 25 11.2)"
        R"( C31.4 4 38.4 2.5 43.2 6.3 C48 10.2 48 17.8 43 22.8 Z"/></svg>)";

    const char* const alpha =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 49">)"
        R"(<path fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round")"
        R"( d="M38 10 C36 22 33 34 29 38 C24 43.5 8 44 5 32 C2.5 21 11 11 20 11 C30 11 33 30 37 38)"
        R"( C38.5 41 41 43 46 43"/></svg>)";

    // The circles fill the view box exactly: the first starts at 4 - 4 = 0 and the last ends at 29
    // + 4 = 33.
    const char* const threeDots =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 33 8">)"
        R"(<circle cx="4" cy="4" r="4" fill="#ffffff"/><circle cx="16.5" cy="4" r="4" fill="#ffffff"/>)"
        R"(<circle cx="29" cy="4" r="4" fill="#ffffff"/></svg>)";

    // A row's position is its icon index. Raising numBrowserIcons without adding a row here would
    // leave an entry with a null svg and side 0.
    const BrowserIconDocument documents[numBrowserIcons] = {
        { filledHeart, 50 }, { heartOutline, 50 }, { alpha, 50 }, { threeDots, 50 }, { threeDots, 75 },
    };
}

const BrowserIconDocument& browserIconDocument (int index) noexcept
{
    return documents[index >= 0 && index < numBrowserIcons ? index : 0];
}
}
