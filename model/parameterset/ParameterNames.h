#pragma once

// The name table: one record {display name, short name, identifier} per parameter index
// 0..184. Seven records (45, 49 to 52, 77, 78) stay in the table but have no parameter.

#include "model/ParameterIndex.h"
#include "model/parameters/ZentrovaParameter.h"

namespace tessel::ParameterSet
{
constexpr int numIndexed = ParamIndex::NumIndexed;   // 185 records
constexpr int numCreated = 178;                      // indexed parameters that exist

extern const ZentrovaParameter::NameInfo names[numIndexed];

// Whether the set creates a parameter for the index (false for the seven unused records
// and for anything outside 0..184).
bool hasParameter (int index) noexcept;

// The index of the parameter with this identifier, or -1 when the set has none (the
// unused records' identifiers included).
int findIndex (const char* identifier) noexcept;
}
