// An engine file that reaches up into the interface.
#pragma once
#include "editor/SomePanel.h"
