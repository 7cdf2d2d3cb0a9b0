// The "editor" view: the whole editor as a host opens it (header, front panel, footer) at
// its start size; the "settings" view: the settings dialog the header's Settings button
// opens, as the plug-in shows it.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "editor/settings/PluginSettingsDialogue.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
// Opens the instrument's editor for as long as it lives.
struct OpenEditor
{
    explicit OpenEditor (Zentrova3AudioProcessor& p)
        : processor (p), editor (dynamic_cast<Zentrova3AudioProcessorEditor*> (p.createEditorIfNeeded()))
    {
        Session::pump (300);
    }
    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    Zentrova3AudioProcessor& processor;
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor;
};

juce::Image drawEditor (Session& session)
{
    OpenEditor open (session.processor());
    return drawComponent (*open.editor, session.getRequest());
}

juce::Image drawSettings (Session& session)
{
    OpenEditor open (session.processor());
    auto& header = open.editor->getContainer().getHeader();
    header.showSettingsDialogue();
    Session::pump (200);
    auto* window = header.getSettingsWindow();
    auto* dialogue = window != nullptr ? window->getContentComponent() : nullptr;
    if (dialogue == nullptr)
        return {};
    auto image = drawComponent (*dialogue, session.getRequest(), juce::Colours::transparentBlack);
    window->setVisible (false);
    return image;
}

const SnapshotTarget::Registration editor ({ "editor", "the whole editor (header, front panel, footer) at its start size",
                                             drawEditor });
const SnapshotTarget::Registration settings ({ "settings", "the settings dialog as the plug-in shows it", drawSettings });
}
}
