// Basses: mono lines with glide, punchy filter envelopes, sub weight and a few
// wavetable and ring-modulated growls.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Adds the bass patches to the bank it receives, one chained statement per sound. Each chain opens
// with add, which takes the name, category, comma-separated tags and player's text, then sets
// voices, oscillators, filter and amplitude envelope, names four macros and ends with the level.
// The chains have nothing in common but the bank, so their settings can be tuned one at a time.
// Starting values and macro amounts use different scales: a cutoff starts at 380, while a macro
// moves it by 0.3, so numbers can't be copied between them. Keep the first tag in step with the
// voices argument.
void addBasses (Bank& bank)
{
    using namespace category;

    // Snap moves two parameters in opposite directions, 0.25 more envelope depth and 0.1 less
    // filter decay, so the sweep gets larger and shorter at once. More depth alone would mainly
    // add brightness. ModWheelFilterFreqAmount moves the cutoff itself and is easy to confuse with
    // ModWheelFilterAmount, which Wide Reese uses for its LFO wobble.
    bank.add ("Rubber Floor", bass, "Mono,Glide", "Warm,Punchy,Analog",
              "A square and a saw an octave down with a springy filter snap. Play legato lines to hear the glide; the wheel opens the filter.")
        .voicing (voices::mono, -1).osc (wave::square, wave::saw, 40).osc2 (-1, 0)
        .filter (filter::lowPass, 380, 0.3, 55).filterEnv (45, 0.001, 0.25, 10, 0.1)
        .amp (0.001, 0.6, 85, 0.08).glide (0.04).set ({ { "ModWheelFilterFreqAmount", 35 } })
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Snap", { { "EnvToFilter", 0.25 }, { "FilterDecay", -0.1 } })
        .macro (3, "Growl", { { "FilterDrive", 0.4 }, { "FilterQ", 0.3 } }).macro (4, "Glide", { { "GlideTime", 0.3 } })
        .volume (-8.5);

    // Oscillator 2 sits an octave up at a mix of only 15. Raised by a fifth, it lands near three
    // times the played pitch (2 x 1.5 = 3), the third harmonic, so it blends with the note.
    // Harmonics raises the mix of that same oscillator, so it also decides how loud the fifth is.
    bank.add ("Sub Pillar", bass, "Mono", "Dark,Clean,Warm",
              "A near-pure triangle sub with just a whisper of harmonics. Hold long notes under a mix; the second macro adds a fifth above.")
        .voicing (voices::mono, -1).osc (wave::tri, wave::tri, 15).osc2 (1, 0)
        .filter (filter::lowPass2, 900, 0.05, 60).amp (0.004, 0.4, 95, 0.12).glide (0.02)
        .macro (1, "Harmonics", { { "OscMix", 0.35 }, { "FilterFreq", 0.2 } }).macro (2, "Fifth Above", { { "Osc2Detune", 0.29 } })
        .macro (3, "Weight", { { "FilterDrive", 0.35 } }).macro (4, "Release", { { "AmpRelease", 0.25 } })
        .volume (-4.5);

    // A mix of 0 leaves oscillator 1 on its own, so no osc2 call is needed. Two velocity routes,
    // at 40 and 25, build the accent and should be balanced together. The filter envelope has no
    // sustain, so a held note darkens while the amplitude stays at 70. Resonance already starts at
    // 0.72, hence Squelch adds a little less than the 0.3 of the Resonance macros.
    bank.add ("Acid Coil", bass, "Mono,Glide", "Bright,Squelchy,Analog",
              "A resonant saw line with accent from velocity and a short decay. Play sixteenths with overlapping notes for slides; turn Squelch up slowly.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::saw, 0)
        .filter (filter::lowPass, 300, 0.72, 65).filterEnv (70, 0.001, 0.18, 0, 0.08)
        .amp (0.001, 0.3, 70, 0.05).glide (0.07).set ({ { "KbdVelToFilter", 40 }, { "VelocityFilterFreqAmount", 25 } })
        .macro (1, "Cutoff", { { "FilterFreq", 0.35 } }).macro (2, "Squelch", { { "FilterQ", 0.25 }, { "EnvToFilter", 0.15 } })
        .macro (3, "Decay", { { "FilterDecay", 0.2 } }).macro (4, "Drive", { { "FilterDrive", 0.3 } })
        .echo (18, 35, 375, 250).volume (-7);

    // The 14 cent offset is a ratio of about 1.008, so at 55 Hz the two saws differ by 0.45 Hz and
    // beat roughly once every 2.2 seconds. Beating adds only 0.01 of Osc2Detune, against 0.29 for
    // the fifth in Sub Pillar, because much more would be heard as an interval. The stacked saws
    // add up, and this patch has the lowest level of the basses.
    bank.add ("Wide Reese", bass, "Mono,Unison", "Dark,Wide,Gritty",
              "Detuned saw stacks beating slowly against each other. Hold long notes and let the beating move; the wheel sweeps a slow filter wobble.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::saw, 50).osc2 (0, 14).unison (3, 18, 60)
        .filter (filter::lowPass, 700, 0.25, 60).amp (0.003, 0.5, 100, 0.15)
        .lfo (1, lfoWave::tri, 0.35).set ({ { "LFOtoFilterSource", 0 }, { "ModWheelFilterAmount", 45 } })
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Beating", { { "Osc2Detune", 0.01 }, { "UnisonDetune", 0.2 } })
        .macro (3, "Width", { { "UnisonSpread", 0.2 } }).macro (4, "Grit", { { "FilterDrive", 0.4 } })
        .volume (-15.5);

    // The final true makes the LFO follow the tempo, so its 4 is a synced rate and can't be
    // compared with free rates such as the 0.35 in Wide Reese. There is no filterEnv call, since
    // the LFO supplies the movement. Retrigger restarts it with the note, so the wobble begins at
    // the same point each time.
    bank.add ("Wobble Sync", bass, "Mono,Tempo Sync", "Gritty,Dark,Digital",
              "A tempo-synced LFO opens and closes the filter in quarter notes. Hold a note and use the Rate macro for half-time or double-time wobbles.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::square, 45).osc2 (-1, 0).tempo (140)
        .filter (filter::lowPass, 250, 0.45, 70).lfo (1, lfoWave::tri, 4, true)
        .set ({ { "LFOtoFilter", 80 }, { "LFOtoFilterSource", 0 }, { "LFO1Retrigger", 1 } })
        .amp (0.002, 0.5, 100, 0.1)
        .macro (1, "Rate", { { "LFO1Rate", 0.06 } }).macro (2, "Depth", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Resonance", { { "FilterQ", 0.3 } }).macro (4, "Sub", { { "OscMix", 0.3 } })
        .volume (-10.5);

    // PulseWidth2 belongs to the pulse in slot 2; if the two waves swap places, the width must
    // move to PulseWidth1. The filter decays in 0.3 against 0.9 for the amplitude, so the bright
    // edge is gone well before the body settles.
    bank.add ("Finger Bass", bass, "Mono", "Warm,Round,Clean",
              "A plucked, rounded bass like a finger on a string. Velocity brightens the attack; play walking lines with short notes.")
        .voicing (voices::mono, -1).osc (wave::tri, wave::pulse, 35).set ({ { "PulseWidth2", 70 } })
        .filter (filter::lowPass, 500, 0.15, 55).filterEnv (40, 0.001, 0.3, 15, 0.15).set ({ { "KbdVelToFilter", 50 } })
        .amp (0.001, 0.9, 40, 0.1)
        .macro (1, "Tone", { { "FilterFreq", 0.25 } }).macro (2, "Pluck", { { "EnvToFilter", 0.25 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .reverb (0.3, 0.3, 0.08).volume (0);

    // The first wavetable argument has to name the slot that holds wave::table. Velocity, wheel
    // and macro 1 all push the same table position, so it starts low at 40 to leave them room. The
    // cutoff starts fairly open at 2200, which is why that macro closes it with a negative amount.
    bank.add ("Table Growl", bass, "Mono,Wavetable", "Gritty,Digital,Aggressive",
              "A folded digital wavetable swept by its own envelope. Hit notes hard to push deeper into the table; the wheel moves the position by hand.")
        .voicing (voices::mono, -1).osc (wave::table, wave::saw, 20).osc2 (-1, 0).wavetable (1, Wave::grit, 40)
        .filter (filter::lowPass, 2200, 0.3, 60).filterEnv (20, 0.001, 0.4, 30, 0.1)
        .set ({ { "VelocityOsc1TablePosAmount", 40 }, { "ModWheelOsc1TablePosAmount", 60 } })
        .amp (0.001, 0.4, 90, 0.08).glide (0.03)
        .macro (1, "Table", { { "Osc1WavetablePosition", 0.6 } }).macro (2, "Cutoff", { { "FilterFreq", -0.25 } })
        .macro (3, "Sub", { { "OscMix", 0.4 } }).macro (4, "Drive", { { "FilterDrive", 0.35 } })
        .volume (-1.5);

    // Oscillator 1 plays two octaves down, and oscillator 2 comes back up one to keep the pitch
    // readable. The Decay macro lengthens both envelopes: with the amplitude alone, the filter
    // would still close in about 0.12 and leave a long but dull tail.
    bank.add ("Deep Eight", bass, "Mono", "Dark,Punchy,Analog",
              "A short, dark bass built for eighth-note pulses. Keep notes staccato; the Decay macro turns it into a longer boom.")
        .voicing (voices::mono, -2).osc (wave::square, wave::tri, 30).osc2 (1, 0)
        .filter (filter::lowPass, 420, 0.2, 60).filterEnv (55, 0.001, 0.12, 5, 0.05)
        .amp (0.001, 0.35, 30, 0.06)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Decay", { { "AmpDecay", 0.2 }, { "FilterDecay", 0.15 } })
        .macro (3, "Punch", { { "EnvToFilter", 0.2 } }).macro (4, "Drive", { { "FilterDrive", 0.35 } })
        .volume (-1.5);

    // 702 cents is a ratio of 1.5, a pure fifth. Ring modulation yields sums and differences, so
    // fundamentals at 110 and 165 Hz give 275 and 55 Hz, the latter an octave below the note.
    // Interval moves oscillator 2 and with it both products, so the low end shifts as well as the
    // clang.
    bank.add ("Ring Mod Bass", bass, "Mono,Ring Mod", "Metallic,Gritty,Digital",
              "Two oscillators a fifth apart multiplied into a clangy, hollow low end. Play short riffs; Metal brings in more of the ring product.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::tri, 55).osc2 (0, 702).set ({ { "RingModulation", ring::half } })
        .filter (filter::lowPass, 1100, 0.3, 55).filterEnv (35, 0.001, 0.3, 20, 0.1).amp (0.001, 0.4, 80, 0.08)
        .macro (1, "Metal", { { "OscMix", 0.4 } }).macro (2, "Cutoff", { { "FilterFreq", 0.25 } })
        .macro (3, "Interval", { { "Osc2Detune", 0.08 } }).macro (4, "Snap", { { "EnvToFilter", 0.3 } })
        .volume (-1.5);

    // With a band-pass, FilterFreq is the middle of the band, not its upper edge, so Centre moves
    // the whole sound. Width uses a negative FilterQ amount because less resonance means a wider
    // band.
    bank.add ("Band Pass Thump", bass, "Mono", "Hollow,Punchy",
              "A narrow band-pass bass that speaks in the low mids and cuts through small speakers. Play busy funk lines; Width opens the band.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::pulse, 40).set ({ { "PulseWidth2", 80 } })
        .filter (filter::bandPass, 520, 0.4, 70).filterEnv (30, 0.001, 0.2, 20, 0.08).amp (0.001, 0.5, 60, 0.06)
        .macro (1, "Centre", { { "FilterFreq", 0.25 } }).macro (2, "Width", { { "FilterQ", -0.3 } })
        .macro (3, "Punch", { { "EnvToFilter", 0.3 } }).macro (4, "Drive", { { "FilterDrive", 0.25 } })
        .volume (-1);

    // The one polyphonic patch here, with four voices so that tails can overlap. The filter falls
    // to nothing in 0.2 while the amplitude takes 1.2 to reach 20, which lets Click and Body act
    // on separate parts of the note.
    bank.add ("Velvet Sub Pluck", bass, "Poly", "Soft,Round,Warm",
              "A soft sine pluck that blooms with a filtered pulse. Good for slow house bass lines; velocity sets how much of the click you hear.")
        .voicing (voices::poly4, -1).osc (wave::tri, wave::pulse, 25).osc2 (1, 0).set ({ { "PulseWidth2", 60 } })
        .filter (filter::lowPass, 600, 0.1, 55).filterEnv (35, 0.001, 0.2, 0, 0.2).set ({ { "KbdVelToFilter", 60 } })
        .amp (0.001, 1.2, 20, 0.3).reverb (0.4, 0.35, 0.1)
        .macro (1, "Bloom", { { "FilterFreq", 0.25 } }).macro (2, "Body", { { "AmpSustain", 0.5 } })
        .macro (3, "Click", { { "EnvToFilter", 0.3 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-3.5);

    // The noise call sets a resting level of 18 and the auxiliary route modulates that same noise
    // mix with an envelope. Spit raises the resting level, so retune it whenever the route's depth
    // changes.
    bank.add ("Noise Spit Bass", bass, "Mono,Noise", "Gritty,Aggressive",
              "A driven saw with a spit of noise on every attack. Play hard, short notes; Spit raises the noise burst.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::square, 35).osc2 (-1, 0).noise (18)
        .set ({ { "AuxModDestination", aux::noiseMix }, { "AuxModEnvelope", -60 }, { "AuxModEnvSource", 1 } })
        .filter (filter::lowPass, 650, 0.35, 80).filterEnv (50, 0.001, 0.15, 15, 0.08).amp (0.001, 0.45, 80, 0.06)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Spit", { { "NoiseMix", 0.25 } })
        .macro (3, "Resonance", { { "FilterQ", 0.3 } }).macro (4, "Drive", { { "FilterDrive", 0.2 } })
        .volume (-8);

    // There is no osc2 call because each held key sets the pitch of its own oscillator; an octave
    // offset would pull the upper part away from its key. A mix of 50 weighs both notes equally,
    // and Balance leans towards oscillator 2, the highest key.
    bank.add ("Duo Octaver", bass, "Duo", "Fat,Analog",
              "Duo mode: the lowest key plays oscillator 1 and the highest oscillator 2, so two held keys give a split bass. Hold an octave and move the top note.")
        .voicing (voices::duo, -1).osc (wave::saw, wave::square, 50)
        .filter (filter::lowPass, 800, 0.25, 60).filterEnv (35, 0.001, 0.3, 30, 0.1).amp (0.002, 0.5, 90, 0.1).glide (0.05)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Balance", { { "OscMix", 0.4 } })
        .macro (3, "Glide", { { "GlideTime", 0.3 } }).macro (4, "Resonance", { { "FilterQ", 0.3 } })
        .volume (-10.5);

    // The table starts at 0 so that velocity, aftertouch and the Vowel macro, with its large 0.9
    // amount, have the range to move through. LFOToTable1Source 0 goes with LFO 1, the one Talk
    // Speed changes, so source and macro must be switched together.
    bank.add ("Talking Bass", bass, "Mono,Wavetable", "Vocal,Squelchy",
              "A bass that speaks vowels: each note sweeps through the vowel table with the envelope. Play slow notes and ride the Vowel macro.")
        .voicing (voices::mono, -1).osc (wave::table, wave::saw, 15).osc2 (-1, 0).wavetable (1, Wave::vowels, 0)
        .set ({ { "LFOToTable1Position", 0 }, { "AftertouchOsc1TablePosAmount", 70 }, { "VelocityOsc1TablePosAmount", 50 } })
        .filter (filter::lowPass, 3000, 0.2, 55).amp (0.003, 0.6, 90, 0.12).glide (0.05)
        .lfo (1, lfoWave::tri, 0.8).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 35 } })
        .macro (1, "Vowel", { { "Osc1WavetablePosition", 0.9 } }).macro (2, "Talk Speed", { { "LFO1Rate", 0.2 } })
        .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Sub", { { "OscMix", 0.4 } })
        .volume (0);

    // Five cents at 110 Hz is a difference of about 0.32 Hz, one beat in some three seconds: a
    // slow drift, not a chorus. The filter snaps shut in 0.12 while the amplitude decays over 1.5,
    // so the pick is an edge on a longer note.
    bank.add ("Pick Bass", bass, "Mono", "Bright,Punchy",
              "A picked electric-style bass with a bright, quick edge. Velocity adds bite; play muted eighths.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::tri, 30).osc2 (0, 5)
        .filter (filter::lowPass2, 900, 0.15, 55).filterEnv (55, 0.001, 0.12, 25, 0.08).set ({ { "KbdVelToFilter", 60 } })
        .amp (0.001, 1.5, 30, 0.08)
        .macro (1, "Tone", { { "FilterFreq", 0.3 } }).macro (2, "Pick", { { "EnvToFilter", 0.25 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.5 } }).macro (4, "Drive", { { "FilterDrive", 0.3 } })
        .volume (-0.5);

    // The auxiliary route targets pw1, so it only works while the pulse wave stays in slot 1.
    // AuxModLfoMix 0 goes with LFO 1, which the wheel and the Rate macro also address; moving the
    // sweep to LFO 2 would leave both without effect on it.
    bank.add ("Pulse Width Bass", bass, "Mono", "Warm,Moving,Analog",
              "A pulse wave whose width breathes with a slow LFO. Hold notes to hear the motion; the wheel speeds the sweep.")
        .voicing (voices::mono, -1).osc (wave::pulse, wave::square, 30).osc2 (-1, 0).set ({ { "PulseWidth1", 60 } })
        .set ({ { "AuxModDestination", aux::pw1 }, { "AuxModAmount", 30 }, { "AuxModLfoMix", 0 }, { "ModWheelLFO1Rate", 60 } })
        .lfo (1, lfoWave::tri, 0.6)
        .filter (filter::lowPass, 700, 0.2, 55).filterEnv (30, 0.001, 0.3, 30, 0.1).amp (0.002, 0.5, 95, 0.1)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Width Motion", { { "AuxModAmount", 0.2 } })
        .macro (3, "Rate", { { "LFO1Rate", 0.2 } }).macro (4, "Sub", { { "OscMix", 0.4 } })
        .volume (-8.5);

    // The envelope's filter amount is 0, so the cutoff stays put while FiltEnvToPitch moves the
    // pitch over a short 0.08 decay. The patch isn't transposed down like the other basses;
    // oscillator 2 supplies the lower octave. On a high-pass, raising FilterFreq removes bass.
    bank.add ("Hi Pass Zap", bass, "Mono,Glide", "Thin,Bright,Digital",
              "A two-pole high-pass bass with a pitch zap on each note, for electro lines. Keep it short; Zap deepens the pitch drop.")
        .voicing (voices::mono, 0).osc (wave::square, wave::saw, 40).osc2 (-1, 0)
        .filter (filter::highPass2, 90, 0.35, 65).set ({ { "FiltEnvToPitch", 5 }, { "PitchEnvSource", 1 } })
        .filterEnv (0, 0.001, 0.08, 0, 0.05).amp (0.001, 0.3, 60, 0.05).glide (0.03)
        .macro (1, "Zap", { { "FiltEnvToPitch", 0.15 } }).macro (2, "Low Cut", { { "FilterFreq", 0.15 } })
        .macro (3, "Resonance", { { "FilterQ", 0.3 } }).macro (4, "Length", { { "AmpDecay", 0.2 } })
        .volume (-11.5);

    // LFOToTable1Source 1 goes with LFO 2, where Talking Bass uses 0 for LFO 1. At 0.08 cycles per
    // second one sweep takes 12.5 seconds (1 / 0.08), longer than most notes, so held notes
    // differ. FilterSep sets the spacing of the dual low and band filter and goes with that filter
    // type.
    bank.add ("Lowland Drone Bass", bass, "Mono,Evolving", "Dark,Warm,Moving",
              "A slowly evolving low drone: the harmonic wavetable drifts with LFO 2 under a dual low and band filter. Hold one note for a whole section.")
        .voicing (voices::mono, -1).osc (wave::table, wave::tri, 30).osc2 (-1, 0).wavetable (1, Wave::harmonicSweep, 60)
        .lfo (2, lfoWave::tri, 0.08).set ({ { "LFOToTable1Source", 1 }, { "LFOToTable1Position", 40 } })
        .filter (filter::lowBand, 600, 0.3, 55).set ({ { "FilterSep", 12 } }).amp (0.3, 1.0, 100, 1.0)
        .reverb (0.8, 0.5, 0.15, -0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.3 } }).macro (2, "Drift", { { "LFOToTable1Position", 0.2 } })
        .macro (3, "Band Split", { { "FilterSep", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);
}
}
