#pragma once

// The five small images the browser's patch rows and buttons show, as plain data: our own
// SVG documents and the side of the square image each is drawn into. In order: favourite
// (filled heart), not favourite (heart outline), factory order (alpha), and the "more"
// dots at 50 and at 75 pixels. The browser draws them (browser/BrowserIcons.h).

namespace tessel::upb
{
struct BrowserIconDocument
{
    const char* svg;
    int side;
};

constexpr int numBrowserIcons = 5;

// Index 0..4; any other index gives the first document.
const BrowserIconDocument& browserIconDocument (int index) noexcept;
}
