#pragma once

// The decimator interface: brings an engine-rate signal (twice the host rate) down to
// the host rate, one output frame per two input frames, and applies a gain.

class CHalfBandFilter
{
public:
    virtual ~CHalfBandFilter() = default;

    // Stereo: input holds 2 x numOutputFrames interleaved stereo engine frames.
    // Mono: input holds 2 x numOutputFrames mono engine samples; the output goes to both
    // outLeft and outRight. replace false adds to what the outputs hold.
    virtual void process (const float* input, float* outLeft, float* outRight, int numOutputFrames, bool replace) = 0;

    virtual void setStereo() = 0;
    virtual void setMono() = 0;
    virtual void reset() = 0;

    // The filter's gain becomes value x 0.5 (0.5 is the unity-gain half-band).
    virtual void setGain (float value) = 0;
};
