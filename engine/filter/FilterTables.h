#pragma once

// The dual filter's two lookup tables, indexed by the bytes of a voice's filter control
// word. Both rise monotonically over their 256 entries; tools/filtertables completes them
// from their anchor rows.

// Damping G of a filter stage for the index 255 - resonance: 0.00189 (resonance 255, the
// least damping) up to 3.0 (resonance 0).
extern const float resonanceDampingTable[256];

// Cutoff frequency in Hz of a cutoff index, 17.125 Hz up to 17318 Hz.
extern const float cutoffFrequencyTable[256];
