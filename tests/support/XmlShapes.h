#pragma once

// Shapes of XML text that readers must survive.

#include <string>

namespace tessel::test
{
// `depth` elements nested in one another: "<a><a>...</a></a>".
inline std::string nestedElements (int depth)
{
    std::string text;
    text.reserve (static_cast<size_t> (depth) * 7);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}
}
