#pragma once

// The files compiled into every deliverable, generated at build time from resources/
// (see cmake/ZenResources.cmake for the folder layout and the table order).
//
// In namespace tessel::resources:
//   - a named constant per resource, its identifier, with a size constant beside it:
//       tessel::resources::settings_svg, tessel::resources::settings_svgSize
//     The bytes are followed by one zero byte that the size does not count, so text
//     resources read as zero-terminated text.
//   - findNamedResource (identifier, size): the resource by identifier, such as
//     "Init_xml"; nothing and size 0 for a null, empty or unknown identifier. The choice
//     is made by the identifier's hash alone, so a different text with the same hash
//     finds the same resource.
//   - findResourceByFileName (file name, size): the first resource generated from a file
//     name, such as "Init.xml" (scans resourceFileNames, then looks up the identifier).
//   - resourceIdentifiers[], resourceFileNames[]: parallel tables of namedResourceCount
//     entries in table order.
//
// An identifier is its file name with spaces and dots turned into "_", every other
// character that is not an ASCII letter, digit or "_" dropped, and "_" put in front of
// a leading digit: "01 Reverb - Slapback.xml" gives "_01_Reverb__Slapback_xml".

#include "EmbeddedResourceTable.h"
