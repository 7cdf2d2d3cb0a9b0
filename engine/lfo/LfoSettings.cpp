#include "engine/lfo/LfoSettings.h"

void LfoSettings::deriveSyncedValues() noexcept
{
    // Float products as the rest of the control path computes them; the rounding to the
    // integer increment is done in double.
    stepsPerCycle = syncPeriodFloat * inverseCyclesPerSyncUnit;
    cyclesPerStep = inverseSyncPeriod * cyclesPerSyncUnit;
    syncedIncrement = static_cast<std::int32_t> (inverseSyncPeriod * cyclesPerSyncUnit * static_cast<float> (syncCycle) + 0.5);
    tableRate = static_cast<std::int32_t> (sampleRate / (syncPeriodFloat * inverseCyclesPerSyncUnit));
}

void LfoSettings::setSyncPeriod (std::int32_t period) noexcept
{
    if (period == syncPeriod)
        return;

    syncPeriod = period;
    syncPeriodFloat = static_cast<float> (period);

    // A period of 0 means "not known": the synced values (and so the running increment
    // and the table rate) keep what they were rather than dividing by zero.
    if (period == 0)
    {
        inverseSyncPeriod = 0.0f;
        return;
    }

    inverseSyncPeriod = 1.0f / syncPeriodFloat;
    deriveSyncedValues();
    applySyncedIncrement();
}

void LfoSettings::applySyncedIncrement() noexcept
{
    if (isSynced() && notFilterEnvelope && syncPeriod != 0)
        increment = syncedIncrement;
}
