// The "load-failures" view: the whole editor as a host opens it, with the alert it shows
// when one step tried many patches and none loaded (twenty listed patches with long
// paths, some damaged, some deleted since the library looked). The editor is drawn at its
// start size, or laid out at the size asked for (--size 520x262 is its smallest).
//
// The patch files go into a scratch folder of the temporary folder; the library and the
// settings are not written.

#include "editor/container/Zentrova3AudioProcessorEditor.h"
#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "tools/zen-snapshot/SnapshotTargets.h"

namespace tessel::snapshot
{
namespace
{
juce::Image drawLoadFailures (Session& session)
{
    auto& processor = session.processor();
    std::unique_ptr<Zentrova3AudioProcessorEditor> editor (
        dynamic_cast<Zentrova3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
    auto request = session.getRequest();
    if (request.size.has_value())
        editor->setSize (request.size->getWidth(), request.size->getHeight());
    Session::pump (300);

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zen-snapshot-failures");
    auto folder = scratch;
    for (const char* part : { "Documents", "Tessel", "Zentrova3", "User Patches", "Sessions 2026",
                              "Long Weekend In The Studio With The Modular Rig", "Evolving Pads And Textures" })
        folder = folder.getChildFile (part);
    folder.createDirectory();

    auto& manager = processor.patchManager;
    {
        const tessel::upb::PatchManager::LoadFailureBatch batch (manager);
        for (int i = 0; i < 20; ++i)
        {
            const auto file = folder.getChildFile ("Slow Tide Over The Harbour At Dawn " + juce::String (i + 1) + ".xml");
            if (i % 2 == 0)
                file.replaceWithText ("<patch><metadata name=\"Slow Tide");   // cut short
            else
                file.deleteFile();
            manager.loadPatch (file);
        }
    }
    Session::pump (300);

    auto image = drawComponent (*editor, request);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    scratch.deleteRecursively();
    return image;
}

const SnapshotTarget::Registration loadFailures ({ "load-failures",
                                                   "the editor with the alert of a step that tried twenty patches of "
                                                   "which none loaded",
                                                   drawLoadFailures });
}
}
