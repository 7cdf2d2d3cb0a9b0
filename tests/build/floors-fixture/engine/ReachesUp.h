// An engine file that reaches up into the interface, in both spellings of an include.
#pragma once
#include "editor/SomePanel.h"
#include <editor/SomePanel.h>
#include <juce_core/juce_core.h>
