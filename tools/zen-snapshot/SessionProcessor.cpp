/*
 * Builds the session's instrument on the first call and returns the same one afterwards.
 */
#include "tools/zen-snapshot/SnapshotTargets.h"

#include "processor/plugin/Zentrova3AudioProcessor.h"

namespace tessel::snapshot
{
Zentrova3AudioProcessor& Session::processor()
{
    if (instrument == nullptr)
        instrument = std::make_shared<Zentrova3AudioProcessor>();
    return *instrument;
}
}
