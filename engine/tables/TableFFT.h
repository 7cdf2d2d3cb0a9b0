#pragma once

// The one 256-point transform of the table model. A cycle of 256 samples becomes 129
// complex bins (bin 0 to bin 128, real and imaginary interleaved: floats 0..257), and
// back. The forward direction does not scale; the inverse scales by 1/256, so a forward
// transform followed by an inverse one returns the cycle.
//
// Both directions work in place on a block of at least 258 floats and touch nothing
// beyond float 257 (forward) or float 255 (inverse). The inverse ignores the imaginary
// parts of bins 0 and 128, as a real cycle has none.
//
// Safe to call from the message thread and the audio thread at the same time: the only
// shared state is read-only after the first call, and the working space is on the stack.

namespace tessel::TableFFT
{
constexpr int size = 256;
constexpr int numBins = 129;
constexpr int spectrumFloats = 2 * numBins;   // 258

void forward (float* data) noexcept;
void inverse (float* data) noexcept;
}
