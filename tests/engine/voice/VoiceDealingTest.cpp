#include "testkit/VoiceEngineRig.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace EventCode = tessel::EventCode;

using tessel::test::VoiceEngineRig;

namespace
{
    int voiceCount (const Voice& v, int slot) { return v.getNoteControl (slot).voiceList().count; }

    // Every voice is either free or in exactly one slot's list.
    void expectEveryVoiceOwnedOnce (const Voice& v)
    {
        std::multiset<int> owned;
        for (int s = 0; s < 16; ++s)
        {
            const auto& list = v.getNoteControl (s).voiceList();
            for (int i = 0; i < list.count; ++i)
                owned.insert (list.items[i]->getIndex());
        }
        EXPECT_EQ (static_cast<int> (owned.size()) + v.getFreeVoiceCount(), 128);
        EXPECT_EQ (std::set<int> (owned.begin(), owned.end()).size(), owned.size());
    }

    void dealVoices (VoiceEngineRig& rig, int mode, int count)
    {
        rig.noteEvent (EventCode::VoicesPerNote, mode * 256 + count);
        rig.render (32);
    }
}

TEST (VoiceDealing, ConstructionGivesEachSlotOneVoiceFromTheTopOfTheStack)
{
    VoiceEngineRig rig;
    for (int s = 0; s < 16; ++s)
    {
        ASSERT_EQ (voiceCount (*rig.voice, s), 1);
        EXPECT_EQ (rig.voice->getNoteControl (s).voiceList().items[0]->getIndex(), 127 - s);
    }
    EXPECT_EQ (rig.voice->getFreeVoiceCount(), 112);
}

TEST (VoiceDealing, VoicesPerNoteByUnisonMode)
{
    struct Case
    {
        int mode, count;
        int perSlot, slotsWithVoices, free;
    };
    const Case cases[] = {
        { 1, 16, 16, 8, 0 },    // Mono: slots 0..7 take sixteen each
        { 1, 12, 12, 10, 8 },   // Mono 12: slots 0..9, eight voices left over
        { 4, 8, 4, 16, 64 },    // Poly 4Vc
        { 8, 16, 8, 16, 0 },    // Poly 8Vc
        { 0, 16, 1, 16, 112 },  // Off
        { 9, 3, 1, 16, 112 },   // an unknown mode: one voice
        { 1, 0, 1, 16, 112 },   // Mono in Duo (count 0) keeps one voice per slot
        { 1, 200, 16, 8, 0 },   // a count beyond a slot's capacity is held to sixteen
    };

    for (const auto& c : cases)
    {
        VoiceEngineRig rig;
        dealVoices (rig, 1, 16);   // start from a full deal, so trimming is exercised
        dealVoices (rig, c.mode, c.count);
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (voiceCount (*rig.voice, s), s < c.slotsWithVoices ? c.perSlot : 0) << c.mode << "/" << c.count << " slot " << s;
        EXPECT_EQ (rig.voice->getFreeVoiceCount(), c.free) << c.mode << "/" << c.count;
        expectEveryVoiceOwnedOnce (*rig.voice);
    }
}

TEST (VoiceDealing, ReturnedVoicesFallSilentAtOnce)
{
    VoiceEngineRig rig;
    rig.set ("UnisonMode", 4);   // Poly 4Vc
    rig.set ("Function", 3);
    rig.render (32);
    rig.noteOn (60);
    rig.render (256);
    const auto& list = rig.voice->getNoteControl (0).voiceList();
    ASSERT_EQ (list.count, 4);
    const int last = list.items[3]->getIndex();
    EXPECT_TRUE (rig.voice->getActive().test (last));

    rig.noteOff (60);
    rig.set ("UnisonMode", 2);   // the voice still releases when it is taken
    rig.render (32);
    EXPECT_TRUE (rig.voice->getUnassigned().test (last));
    EXPECT_FALSE (rig.voice->getActive().test (last));
    EXPECT_EQ (rig.voice->getAmpSection().amp (last).getStage(), Amp::idle);
    EXPECT_EQ (rig.voice->getAmpSection().amp (last).getLevel(), 0.0f);
}

// A voice taken from a sounding note misses that note's release. It must not bring the
// note back when a slot takes it later and confirms it without opening its gate (a legato
// note in Mono): the phrase sounds as on an engine where the voice never played.
TEST (VoiceDealing, AVoiceTakenFromASoundingNoteNeverPlaysItAgain)
{
    const auto playPhrase = [] (bool afterSixteenNotes)
    {
        VoiceEngineRig rig;
        auto& release = rig.parameter ("AmpRelease");
        release.setValue (release.getValueForText ("0.005"));
        rig.post (release.getIndex(), release.getEngineValue());
        rig.set ("AmpSustain", 50.0f);
        rig.set ("Function", 5);      // Poly 16
        rig.set ("UnisonMode", 2);    // Poly 2Vc: two voices a slot
        rig.render (256);

        if (afterSixteenNotes)
        {
            for (int key = 48; key < 64; ++key)
                rig.noteOn (key);
            rig.render (256);
        }
        rig.set ("UnisonMode", 0);    // every slot gives back its second voice
        rig.render (256);
        for (int key = 48; key < 64 && afterSixteenNotes; ++key)
            rig.noteOff (key);
        for (int b = 0; b < 10; ++b)
            rig.render (256);

        rig.set ("Function", 0);      // Mono, legato
        rig.noteOn (60);
        rig.render (256);
        rig.set ("UnisonMode", 2);    // slot 0 takes the voice slot 15 gave back
        rig.render (256);
        rig.noteOn (62);
        return rig.renderChannel (0.1, 256);
    };

    const auto energy = [] (const std::vector<float>& samples)
    {
        double sum = 0.0;
        for (float x : samples)
            sum += static_cast<double> (x) * x;
        return sum;
    };
    const double fresh = energy (playPhrase (false));
    ASSERT_GT (fresh, 0.0);
    EXPECT_NEAR (energy (playPhrase (true)) / fresh, 1.0, 0.05);
}

TEST (VoiceDealing, UnisonPositionsAndGlideSpreadFactorsFollowTheListOrder)
{
    VoiceEngineRig rig;
    struct Case
    {
        int mode;
        std::vector<float> positions, glideFactors;
    };
    const Case cases[] = {
        { 2, { 1.0f, -1.0f }, { 0, 1 } },
        { 5, { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f }, { 0, 1, -2, 3, -4 } },
        { 8, { 0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f, 1.0f, -1.0f }, { 0, 1, -2, 3, -4, 5, -6, 7 } },
        { 3, { 0.0f, 1.0f, -1.0f }, { 0, 1, -2 } },
    };
    for (const auto& c : cases)
    {
        dealVoices (rig, c.mode, 4);
        for (int s = 0; s < 16; ++s)
        {
            const auto& list = rig.voice->getNoteControl (s).voiceList();
            ASSERT_EQ (list.count, static_cast<int> (c.positions.size()));
            for (int i = 0; i < list.count; ++i)
            {
                EXPECT_FLOAT_EQ (list.items[i]->spreadFactor, c.positions[(size_t) i]) << c.mode << " slot " << s << " voice " << i;
                if (s == 0 && c.mode != 3)   // after trimming, voices keep the factor they joined with
                {
                    EXPECT_FLOAT_EQ (list.items[i]->glideSpreadFactor, c.glideFactors[(size_t) i]) << c.mode << " voice " << i;
                }
            }
        }
    }
}

TEST (VoicePan, PerKeyFlagsFollowTheFixedPattern)
{
    VoiceEngineRig rig;
    const bool* flags = rig.voice->getModulation().keyPanFlags;
    const bool first16[16] = { 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1 };
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (flags[k], first16[k]) << k;
    EXPECT_TRUE (flags[60]);
    EXPECT_FALSE (flags[64]);
    int set = 0;
    for (int k = 0; k < 128; ++k)
        set += flags[k] ? 1 : 0;
    EXPECT_EQ (set, 64);
}

namespace
{
    // Starts slot s on key and returns the pan position its first voice got.
    float startAndPan (VoiceEngineRig& rig, int slot, int key)
    {
        const int mask = 1 << (16 + slot);
        rig.noteEvent (EventCode::NoteStart, mask | (100 << 8) | key);
        rig.amplifierEvent (EventCode::EnvelopeGateOn, mask | 100);
        rig.render (32);
        const auto& amp = rig.voice->getAmpSection().amp (rig.voice->getNoteControl (slot).voiceList().items[0]->getIndex());
        return amp.rightGain() - amp.leftGain();
    }
}

TEST (VoicePan, PanModesPlaceStartingVoices)
{
    {
        VoiceEngineRig rig;
        rig.set ("PanMode", 1);   // left to right
        rig.set ("PanSpread", 100.0f);
        EXPECT_NEAR (startAndPan (rig, 0, 127), 67.0f / 24.0f, 1e-5);   // not clamped
        EXPECT_NEAR (startAndPan (rig, 1, 60), 0.0f, 1e-6);
        EXPECT_NEAR (startAndPan (rig, 2, 36), -1.0f, 1e-5);
    }
    {
        VoiceEngineRig rig;
        rig.set ("PanMode", 5);   // towards the lighter side
        rig.set ("PanSpread", 100.0f);
        EXPECT_FLOAT_EQ (startAndPan (rig, 0, 60), -1.0f);
        EXPECT_FLOAT_EQ (startAndPan (rig, 1, 62), 1.0f);
        EXPECT_FLOAT_EQ (startAndPan (rig, 2, 64), -1.0f);
    }
    {
        VoiceEngineRig rig;
        rig.set ("PanMode", 3);   // alternate
        rig.set ("PanSpread", 50.0f);
        EXPECT_FLOAT_EQ (startAndPan (rig, 4, 60), 0.5f);
        EXPECT_FLOAT_EQ (startAndPan (rig, 5, 60), -0.5f);
    }
}

TEST (VoicePan, NegativeUnisonSpreadThrowsVoicesToTheirSide)
{
    VoiceEngineRig rig;
    rig.set ("PanMode", 0);
    rig.set ("UnisonSpread", -100);
    dealVoices (rig, 4, 4);
    const int mask = 1 << 16;
    rig.noteEvent (EventCode::NoteStart, mask | (100 << 8) | 60);
    rig.amplifierEvent (EventCode::EnvelopeGateOn, mask | 100);
    rig.render (32);
    const auto& list = rig.voice->getNoteControl (0).voiceList();
    std::vector<float> pans;
    for (int i = 0; i < list.count; ++i)
    {
        const auto& amp = rig.voice->getAmpSection().amp (list.items[i]->getIndex());
        pans.push_back (amp.rightGain() - amp.leftGain());
    }
    EXPECT_EQ (pans, (std::vector<float> { 1.0f, -1.0f, 1.0f, -1.0f }));
}
