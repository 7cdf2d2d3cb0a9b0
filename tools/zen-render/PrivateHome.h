#pragma once

// The tools that only play patches (zen-render, zen-audition) play in a private home:
// while an instance lives, HOME and the XDG folders point into a fresh temporary folder
// that holds a copy of the user's settings file. The instrument reads the user's settings
// and MIDI-controller assignments from that copy and writes its settings, its patch
// library and its user patch folder there, as it always does; the folder is removed with
// the instance, so playing never changes anything in the user's home. The patches to play
// come from the command line or the built-in initial patch, never from the home.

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
    // The temporary folder is named after the tool ("zen-render-XXXXXX" in $TMPDIR).
    explicit PrivateHome (const char* tool = "zen-render");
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
