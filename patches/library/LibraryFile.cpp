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

juce::ValueTree libraryFileTree (const juce::ValueTree& root, const std::vector<juce::ValueTree>& entries,
                                 const std::vector<bool>& claimFirst, const TreeLimits& limits,
                                 const std::function<bool()>& shouldStop)
{
    juce::ValueTree file (root.getType());
    file.copyPropertiesFrom (root, nullptr);

    // The totals do not depend on the order the entries are counted in, so the first
    // claims are counted first and the file keeps the given order.
    FileBudget budget (file, limits);
    LeftOutReport leftOut ("patch library");
    juce::String problem;
    std::vector<juce::ValueTree> copies (entries.size());
    for (const bool firstClaims : { true, false })
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (shouldStop && (i & 1023) == 0 && shouldStop())
                return {};
            const auto& entry = entries[i];
            if ((i < claimFirst.size() && claimFirst[i]) != firstClaims)
                continue;
            if (entry.getNumChildren() > 0)
            {
                leftOut.note (FileBudget::Verdict::refused, entry[ids::path].toString(), libraryEntryProblem (entry, limits));
                continue;
            }

            auto copy = entry.createCopy();
            copy.removeProperty (ids::selected, nullptr);
            const auto verdict = budget.admit (copy, problem);
            if (verdict == FileBudget::Verdict::fits)
                copies[i] = copy;
            else
                leftOut.note (verdict, entry[ids::path].toString(), problem);
        }
    leftOut.finish();

    for (auto& copy : copies)
        if (copy.isValid())
            file.appendChild (copy, nullptr);
    return file;
}

juce::ValueTree libraryFileTree (const juce::ValueTree& library, const TreeLimits& limits)
{
    return libraryFileTree (library, std::vector<juce::ValueTree> (library.begin(), library.end()), {}, limits);
}
}
