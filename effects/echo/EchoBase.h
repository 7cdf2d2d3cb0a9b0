#pragma once

// The stereo echo as the effects chain sees it.

class EchoBase
{
public:
    virtual ~EchoBase() = default;

    // Interleaved stereo at the engine rate; output may be the input. Returns the on flag.
    virtual int process (const float* input, float* output, int numEngineFrames) = 0;
};
