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
    // The dialog's content as the Settings button builds it (the window around it is the
    // desktop's, with its native title bar).
    // An instrument made as the VST3 plug-in is, so the title names the format.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    Zentrova3AudioProcessor plugin;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    OpenEditor open (plugin);
    auto dialogue = open.editor->getContainer().getHeader().makeSettingsDialogue();
    Session::pump (100);
    return drawComponent (*dialogue, session.getRequest(), juce::Colours::transparentBlack);
}

const SnapshotTarget::Registration editor ({ "editor", "the whole editor (header, front panel, footer) at its start size",
                                             drawEditor });
const SnapshotTarget::Registration settings ({ "settings", "the settings dialog as the plug-in shows it", drawSettings });
}
}
