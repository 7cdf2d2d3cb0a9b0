#pragma once

// The thirteen sections of the front panel.

#include "editor/frontpanel/sections/ArpChordSections.h"
#include "editor/frontpanel/sections/EffectsSections.h"
#include "editor/frontpanel/sections/EnvelopeSections.h"
#include "editor/frontpanel/sections/FilterLfoSection.h"
#include "editor/frontpanel/sections/MacroPanel.h"
#include "editor/frontpanel/sections/OscillatorSections.h"
