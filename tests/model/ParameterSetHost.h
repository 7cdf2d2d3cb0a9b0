#pragma once

// Tests see the instrument's parameters in host order through a bare processor.

#include "testkit/ParameterLayoutHost.h"

namespace tessel::test
{
using ParameterSetHost = tessel::ParameterLayoutHost;
}
