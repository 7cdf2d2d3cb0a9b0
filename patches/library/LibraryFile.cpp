#include "patches/library/LibraryFile.h"
#include "patches/patchfile/PatchIds.h"

namespace tessel::upb
{
juce::String libraryEntryProblem (const juce::ValueTree& entry, const TreeLimits& limits)
{
    if (entry.getNumChildren() > 0)
        return "a library entry holds no trees of its own";
    return storedTreeProblem (entry, limits);
}

juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits)
{
    juce::ValueTree file (library.getType());
    file.copyPropertiesFrom (library, nullptr);

    FileBudget budget (file, limits);
    LeftOutReport leftOut ("patch library");
    juce::String problem;
    for (const auto& entry : library)
    {
        if (entry.getNumChildren() > 0)
        {
            leftOut.note (FileBudget::Verdict::refused, entry[ids::path].toString(), libraryEntryProblem (entry, limits));
            continue;
        }

        auto copy = entry.createCopy();
        copy.removeProperty (ids::selected, nullptr);
        const auto verdict = budget.admit (copy, problem);
        if (verdict == FileBudget::Verdict::fits)
            file.appendChild (copy, nullptr);
        else
            leftOut.note (verdict, entry[ids::path].toString(), problem);
    }
    leftOut.finish();
    return file;
}
}
