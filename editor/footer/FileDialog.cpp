/*
 * Wraps JUCE's file chooser as a FileDialog function.
 */
#include "editor/footer/FileDialog.h"

namespace tessel::gui
{
FileDialog nativeFileDialog (std::unique_ptr<juce::FileChooser>& holder)
{
    // The holder is captured by reference, so it must outlive the returned function.
    return [&holder] (const FileDialogRequest& request, std::function<void (const juce::File&)> done) {
        holder = std::make_unique<juce::FileChooser> (request.title, request.start, request.pattern, true);
        const auto flags = request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                              | juce::FileBrowserComponent::warnAboutOverwriting
                                        : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        // Returns at once; the chooser must stay in the holder until the callback. A cancelled
        // dialog yields an empty File.
        holder->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& chooser) {
            done (chooser.getResult());
        });
    };
}
}
