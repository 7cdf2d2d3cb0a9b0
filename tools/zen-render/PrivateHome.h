#pragma once

// zen-render plays in a private home: while an instance lives, HOME and the XDG folders
// point into a fresh temporary folder that holds a copy of the user's settings file. The
// instrument reads the user's settings and MIDI-controller assignments from that copy and
// writes its settings back there on closing, as it always does; the folder is removed
// with the instance, so rendering never changes anything in the user's home. The patch to
// play comes from the command line or the built-in initial patch, never from the home.

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessel::render
{
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    // False when no temporary folder could be made; the environment is then unchanged.
    bool isValid() const { return root != juce::File(); }
    juce::File getRoot() const { return root; }

private:
    juce::File root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
}
