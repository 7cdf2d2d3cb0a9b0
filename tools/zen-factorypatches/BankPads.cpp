// Pads, textures and effects: slow envelopes, unison, chorus and reverb, drifting
// wavetables and drawn LFO tables, noise and ring modulation for the stranger ones.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Adds three groups of patches to the bank in order: chord pads, textures, then one-shot and held
// effects, each a single chain from bank.add through four macros to a volume trim. Movement comes
// mostly from slow LFOs, and their selectors use two scales: filter and aux routes take 0 for LFO
// 1 and 100 for LFO 2, while wavetable routes take 0 and 1. A selector must match the LFO that the
// same chain sets up, or the movement comes from the wrong one. Trims run from -19.5 to 0 because
// noise, unison and stacked saws differ widely in level.
void addPadsAndTextures (Bank& bank)
{
    using namespace category;

    // Source 100 routes LFO 2 to the filter; only its rate is set, so its waveform stays at the
    // recipe's starting value. At 0.25 Hz one breath takes four seconds. The Attack macro is
    // negative because 0.9 seconds is already slow: turning it up makes the pad speak sooner.
    bank.add ("Slow Strings", pad, "Poly,Unison", "Warm,Wide",
              "A slow, wide ensemble pad; the second LFO breathes through the filter. Hold chords and let them swell.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, -14)
        .filter (filter::lowPass, 1400, 0.1).set ({ { "LFOtoFilter", 12 }, { "LFOtoFilterSource", 100 }, { "LFO2Rate", 0.25 } })
        .amp (0.9, 2.0, 90, 1.6).unison (3, 25, 60).chorus (50, 0.3, 1.8).reverb (1.2, 0.6, 0.3, 0.3)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Attack", { { "AmpAttack", -0.08 } })
        .macro (3, "Ensemble", { { "ChorusLevel", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.4 } })
        .volume (-16.5);

    // There is no filter envelope, so brightness holds still until the wheel or the first macro
    // moves the cutoff up from 1100. The 7-cent offset between saw and triangle gives a slow beat
    // that the chorus then spreads.
    bank.add ("Warm Blanket", pad, "Poly", "Warm,Soft,Analog",
              "A soft two-saw pad with a gentle low-pass and slow chorus. Hold wide chords; the wheel opens it up.")
        .voicing (voices::poly8).osc (wave::saw, wave::tri, 40).osc2 (0, 7)
        .filter (filter::lowPass2, 1100, 0.1, 45).set ({ { "ModWheelFilterFreqAmount", 40 } })
        .amp (0.5, 1.5, 90, 1.2).chorus (45, 0.25, 1.5).reverb (1.0, 0.55, 0.25, -0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.3 } }).macro (2, "Attack", { { "AmpAttack", 0.1 } })
        .macro (3, "Chorus", { { "ChorusDepth", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-10.5);

    // The two tables start at 60 and 180 and get LFO amounts of opposite sign, so one LFO moves
    // them towards each other and apart again. At 0.12 Hz a full cycle takes about eight seconds.
    // The Vowel macro also uses opposite signs and brings the two positions together.
    bank.add ("Vowel Choir", pad, "Poly,Wavetable", "Vocal,Airy,Soft",
              "A choir-like pad that drifts between vowels on LFO 2. Hold chords in the middle register; the Vowel macro sets the mouth shape.")
        .voicing (voices::poly8).osc (wave::table, wave::table, 50).osc2 (0, 9).wavetable (1, Wave::vowels, 60).wavetable (2, Wave::vowels, 180)
        .lfo (2, lfoWave::tri, 0.12).set ({ { "LFOToTable1Source", 1 }, { "LFOToTable1Position", 30 }, { "LFOToTable2Source", 1 }, { "LFOToTable2Position", -30 } })
        .filter (filter::lowPass2, 4500, 0.05, 50).amp (0.6, 1.5, 95, 1.5).chorus (40, 0.3, 1.2).reverb (1.4, 0.57, 0.3)
        .macro (1, "Vowel", { { "Osc1WavetablePosition", 0.5 }, { "Osc2WavetablePosition", -0.5 } }).macro (2, "Drift", { { "LFOToTable1Position", 0.3 } })
        .macro (3, "Breath", { { "NoiseMix", 0.12 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-4);

    // This is a high-pass filter, so raising the cutoff thins the sound instead of brightening it,
    // hence the macro name Low Cut. From 1.4 upwards, this bank lowers the second reverb value as
    // the first grows, here 1.8 with 0.53; change them as a pair.
    bank.add ("Glass Cathedral", pad, "Poly,Wavetable", "Glassy,Bright,Airy",
              "Bright bell partials stretched into a shimmering pad with a long reverb. Play sparse chords high up and let them ring.")
        .voicing (voices::poly8, 1).osc (wave::table, wave::tri, 35).osc2 (1, 4).wavetable (1, Wave::bellPartials, 140)
        .lfo (1, lfoWave::tri, 0.2).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 25 } })
        .filter (filter::highPass2, 300, 0.1, 50).amp (0.7, 2.0, 85, 2.5).chorus (30, 0.4, 1.0).reverb (1.8, 0.53, 0.4, 0.2)
        .macro (1, "Shimmer", { { "LFOToTable1Position", 0.3 } }).macro (2, "Low Cut", { { "FilterFreq", 0.2 } })
        .macro (3, "Release", { { "AmpRelease", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // The LFO periods are about 14.3 and 20 seconds, so the combined movement repeats only every
    // 100 seconds. The second depth is negative to reverse its sweep, and the Motion macro gives
    // it a negative amount too: a positive one would shrink that sweep while the first one grew.
    bank.add ("Evolving Harmonics", pad, "Poly,Wavetable,Evolving", "Moving,Warm",
              "Both oscillators sweep the harmonic wavetable in opposite directions, slowly. Hold one chord for a long time and listen to it change.")
        .voicing (voices::poly8).osc (wave::table, wave::table, 50).osc2 (0, 6).wavetable (1, Wave::harmonicSweep, 100).wavetable (2, Wave::harmonicSweep, 160)
        .lfo (1, lfoWave::tri, 0.07).lfo (2, lfoWave::tri, 0.05)
        .set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 45 }, { "LFOToTable2Source", 1 }, { "LFOToTable2Position", -45 } })
        .filter (filter::lowPass, 3000, 0.15, 50).amp (0.8, 1.5, 95, 1.8).reverb (1.3, 0.6, 0.3)
        .macro (1, "Harmonics", { { "Osc1WavetablePosition", 0.3 }, { "Osc2WavetablePosition", 0.3 } }).macro (2, "Motion", { { "LFOToTable1Position", 0.25 }, { "LFOToTable2Position", -0.25 } })
        .macro (3, "Brightness", { { "FilterFreq", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-11.5);

    // AuxModLfoMix 0 hands the width modulation to LFO 1, the one set up here, and the PWM Rate
    // macro changes the same LFO. The pulses start at different widths, 55 and 60, so they keep
    // slightly different tones as one LFO moves both.
    bank.add ("Pulse Dream", pad, "Poly", "Soft,Moving,Analog",
              "Two pulse waves with slow width modulation, like an old string machine through a chorus. Hold chords and let the widths breathe.")
        .voicing (voices::poly8).osc (wave::pulse, wave::pulse, 50).osc2 (0, -8).set ({ { "PulseWidth1", 55 }, { "PulseWidth2", 60 } })
        .set ({ { "AuxModDestination", aux::pw12 }, { "AuxModAmount", 25 }, { "AuxModLfoMix", 0 } }).lfo (1, lfoWave::tri, 0.4)
        .filter (filter::lowPass, 2500, 0.1, 45).amp (0.4, 1.0, 90, 1.0).chorus (55, 0.35, 1.6).reverb (1.0, 0.5, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "PWM Depth", { { "AuxModAmount", 0.2 } })
        .macro (3, "PWM Rate", { { "LFO1Rate", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-14);

    // Oscillator 2 runs an octave lower for weight. The filter envelope takes a full second to
    // peak, later than the 0.6 second amp attack, so the sound keeps opening after it is at full
    // level. Aftertouch and wheel each open the cutoff further from its low start of 650.
    bank.add ("Night Drive Pad", pad, "Poly,Unison", "Dark,Wide,Warm",
              "A dark, wide saw pad with a resonant filter that swells with aftertouch. Play low chords and press in.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (-1, 5).unison (2, 20, 80)
        .filter (filter::lowPass, 650, 0.35, 50).set ({ { "AftertouchFilterFreqAmount", 50 }, { "ModWheelFilterFreqAmount", 40 } })
        .filterEnv (20, 1.0, 2.0, 50, 1.5).amp (0.6, 1.5, 90, 1.4).chorus (35, 0.2, 2.0).reverb (1.2, 0.6, 0.25, -0.3)
        .macro (1, "Brightness", { { "FilterFreq", 0.3 } }).macro (2, "Resonance", { { "FilterQ", 0.3 } })
        .macro (3, "Width", { { "UnisonSpread", 0.1 }, { "UnisonDetune", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-17);

    // The tuned part is a pair of triangles an octave apart, softened by the filter, with pink
    // noise over it. Tracking of 0.6 moves the cutoff from 3500 to about 5300 for a key one octave
    // higher. LFO 2 takes ten seconds to sweep the filter once.
    bank.add ("Airy Noise Pad", pad, "Poly,Noise", "Airy,Soft,Bright",
              "Filtered pink noise with a soft sine core, for a breathy background. Hold chords under vocals; Air brings in more noise.")
        .voicing (voices::poly8).osc (wave::tri, wave::tri, 50).osc2 (1, 3).noise (50, true)
        .filter (filter::lowPass2, 3500, 0.1, 60).set ({ { "KbdPitchToFilter", 0.6 } }).amp (0.8, 1.5, 95, 1.8)
        .lfo (2, lfoWave::tri, 0.1).set ({ { "LFOtoFilter", 25 }, { "LFOtoFilterSource", 100 } }).reverb (1.5, 0.56, 0.35, 0.2)
        .macro (1, "Air", { { "NoiseMix", 0.3 } }).macro (2, "Tone", { { "FilterFreq", 0.2 } })
        .macro (3, "Sweep", { { "LFOtoFilter", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-11);

    // The gate is made with the low-pass cutoff and not with the amplifier, so Gate Depth changes
    // LFOtoFilter. The table must start at position 0 for the Pattern macro to travel its whole
    // length. The fixed echo times, 375 and 250 ms, fit the 120 BPM set here and need changing
    // along with it.
    bank.add ("Synced Pulse Pad", pad, "Poly,Tempo Sync", "Moving,Bright",
              "A pad chopped into a rhythmic gate by a drawn LFO table locked to the tempo. Hold chords; the Pattern macro switches to the broken rhythm.")
        .voicing (voices::poly8).osc (wave::saw, wave::square, 45).osc2 (0, 7).tempo (120)
        .filter (filter::lowPass, 1500, 0.2, 50).lfo (1, lfoWave::table, 1, true).lfoTable (1, Line::gate, 0)
        .set ({ { "LFOtoFilter", 90 }, { "LFOtoFilterSource", 0 } }).amp (0.05, 1.0, 95, 0.6).chorus (30, 0.3, 1.2).echo (15, 30, 375, 250)
        .macro (1, "Pattern", { { "LFO1TablePosition", 1.0 } }).macro (2, "Gate Depth", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Brightness", { { "FilterFreq", 0.25 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-13);

    // The triangle plays an octave below the table and supplies a plain foundation, so table
    // movement alters the colour without losing the root. The filter peaks at 1.5 seconds, about
    // twice the amp attack, which adds a second, slower opening to each chord.
    bank.add ("Hollow Horizon", pad, "Poly,Wavetable", "Hollow,Soft",
              "The odd-harmonic table, slowly opening from flute to clarinet colours. Hold open fifths; the wheel brightens it.")
        .voicing (voices::poly8).osc (wave::table, wave::tri, 30).osc2 (-1, 0).wavetable (1, Wave::hollow, 40)
        .set ({ { "ModWheelOsc1TablePosAmount", 60 } }).filter (filter::lowPass2, 3500, 0.1, 50)
        .filterEnv (20, 1.5, 2.0, 60, 1.5).amp (0.7, 1.5, 95, 1.5).chorus (35, 0.25, 1.4).reverb (1.2, 0.6, 0.3)
        .macro (1, "Opening", { { "Osc1WavetablePosition", 0.5 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Attack", { { "AmpAttack", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-12.5);

    // Oscillator 2 is the square, one octave up and 5 cents flat. The Octave Layer macro works by
    // raising OscMix from 30, which brings in that oscillator and lowers the share of the
    // triangle, so the sound becomes brighter as well as higher.
    bank.add ("Soft Focus", pad, "Poly", "Soft,Warm,Round",
              "A round triangle-and-square pad with a blurred start. Good under piano parts; hold chords and release slowly.")
        .voicing (voices::poly8).osc (wave::tri, wave::square, 30).osc2 (1, -5)
        .filter (filter::lowPass, 1800, 0.05, 45).amp (0.35, 1.0, 90, 1.0).chorus (40, 0.3, 1.2).reverb (1.0, 0.5, 0.25, -0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Octave Layer", { { "OscMix", 0.4 } })
        .macro (3, "Release", { { "AmpRelease", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-10.5);

    // The aux route moves FilterSep, the distance between the two peaks, and not the cutoff. A
    // separation of 12 with a swing of 10 runs from about 2 to 22, so the peaks close up without
    // crossing; a larger Sweep Depth can change that. The wheel raises the rate of the same LFO 1.
    bank.add ("Band Sweep Pad", pad, "Poly,Evolving", "Moving,Bright",
              "A dual low-and-band filter whose two peaks move apart with LFO 1. Hold a chord and listen to the formant sweep; the wheel speeds it.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 10)
        .filter (filter::lowBand, 900, 0.35, 45).set ({ { "FilterSep", 12 }, { "AuxModDestination", aux::filterSep }, { "AuxModAmount", 10 }, { "AuxModLfoMix", 0 }, { "ModWheelLFO1Rate", 50 } })
        .lfo (1, lfoWave::tri, 0.15).amp (0.5, 1.5, 90, 1.2).chorus (30, 0.25, 1.5).reverb (1.1, 0.55, 0.25)
        .macro (1, "Centre", { { "FilterFreq", 0.25 } }).macro (2, "Sweep Depth", { { "AuxModAmount", 0.15 } })
        .macro (3, "Sweep Rate", { { "LFO1Rate", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-5.5);

    // The offset of 2030 cents is a ratio of about 3.23, so the ring product puts partials near
    // 2.23 and 4.23 times the note, away from its harmonics. Small changes of ratio alter the
    // colour strongly, which is why the Interval macro moves the detune by only 0.06.
    bank.add ("Ice Field", pad, "Poly,Ring Mod", "Metallic,Glassy,Airy",
              "Ring modulation at an odd interval gives a cold, glassy shimmer. Play slow single notes or open chords high up.")
        .voicing (voices::poly8, 1).osc (wave::tri, wave::tri, 55).osc2 (1, 830).set ({ { "RingModulation", ring::half } })
        .filter (filter::highPass, 400, 0.2, 50).amp (0.6, 2.0, 80, 2.0).chorus (35, 0.3, 1.2).reverb (1.6, 0.55, 0.4, 0.3)
        .macro (1, "Frost", { { "OscMix", 0.3 } }).macro (2, "Low Cut", { { "FilterFreq", 0.15 } })
        .macro (3, "Interval", { { "Osc2Detune", 0.06 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-3.9);

    // Width comes from three layers: the 11-cent offset between the saws, the two unison voices
    // and the chorus. The Width macro changes only the stereo spread and leaves the detune alone,
    // so the tuning blur stays the same while the image opens.
    bank.add ("Velvet Strings Pad", pad, "Poly,Unison", "Warm,Soft,Wide",
              "Soft unison saws in a two-pole low-pass, somewhere between a pad and a string section. Play legato chords; velocity softens the attack.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 11).unison (2, 15, 70)
        .filter (filter::lowPass2, 2200, 0.05, 45).set ({ { "KbdVelToAttack", 0.5 } }).amp (0.4, 1.2, 95, 1.1)
        .chorus (40, 0.3, 1.5).reverb (1.2, 0.55, 0.25)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Attack", { { "AmpAttack", 0.1 } })
        .macro (3, "Width", { { "UnisonSpread", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.35 } })
        .volume (-15);

    // LFO 2 carries the drawn shape, so three settings must agree on it: the table is loaded into
    // slot 2, the filter source is 100 and the Swell Shape macro moves LFO2TablePosition. At 0.18
    // Hz one wave lasts about five and a half seconds.
    bank.add ("Tidal Swell", pad, "Poly,Evolving", "Moving,Warm",
              "A drawn swell shape on LFO 2 rolls through the filter like a slow wave. Hold chords for several bars.")
        .voicing (voices::poly8).osc (wave::saw, wave::pwm, 45).osc2 (0, -6)
        .filter (filter::lowPass, 800, 0.25, 50).lfo (2, lfoWave::table, 0.18).lfoTable (2, Line::swell, 0)
        .set ({ { "LFOtoFilter", 60 }, { "LFOtoFilterSource", 100 } }).amp (0.6, 1.5, 95, 1.5).reverb (1.3, 0.6, 0.3)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Swell Depth", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Swell Shape", { { "LFO2TablePosition", 1.0 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-16);

    // This pad speaks at once, with an amp attack of 0.005, and its filter falls from the peak to
    // a sustain of 35 over 0.9 seconds, so short and held chords sound different. It has no
    // reverb, so the fourth macro lengthens the release instead.
    bank.add ("Warm Poly", pad, "Poly", "Warm,Analog",
              "Two detuned saws through a soft low-pass, with a gentle filter envelope and chorus. Play chords of any length.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 9)
        .filter (filter::lowPass, 2200, 0.2).set ({ { "KbdPitchToFilter", 0.5 } }).filterEnv (30, 0.005, 0.9, 35, 0.5)
        .amp (0.005, 1.2, 80, 0.45).chorus (35, 0.45, 1.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Envelope", { { "EnvToFilter", 0.2 } })
        .macro (3, "Chorus", { { "ChorusLevel", 0.4 } }).macro (4, "Release", { { "AmpRelease", 0.15 } })
        .volume (-12);

    // Textures: drones and atmospheres.
    bank.add ("Dust Storm", texture, "Poly,Noise,Evolving", "Noisy,Dark,Moving",
              "Filtered noise swept by a slow random LFO, with a low sine underneath. Hold a single low note as a bed.")
        .voicing (voices::poly4, -1).osc (wave::tri, wave::tri, 50).osc2 (1, 0).noise (65)
        .filter (filter::bandPass, 900, 0.45, 50).lfo (1, lfoWave::random, 1.5).set ({ { "LFOtoFilter", 45 }, { "LFOtoFilterSource", 0 } })
        .amp (1.0, 2.0, 95, 2.0).reverb (1.5, 0.56, 0.4, -0.2)
        .macro (1, "Wind", { { "LFO1Rate", 0.15 } }).macro (2, "Centre", { { "FilterFreq", 0.2 } })
        .macro (3, "Grit", { { "NoiseMix", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-19.5);

    // At 1150 cents the second oscillator is about 1.94 times the first, just short of an octave.
    // The difference tone lands near 0.94 of the note: for a 50 Hz key that is about 47 Hz, which
    // beats roughly three times a second against the fundamental.
    bank.add ("Submarine Drone", texture, "Mono,Evolving", "Dark,Metallic,Moving",
              "A deep ring-modulated drone with a slowly wandering resonant filter. Hold one low key for as long as you like.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::tri, 55).osc2 (0, 1150).set ({ { "RingModulation", ring::half } })
        .filter (filter::lowPass, 500, 0.55, 55).lfo (2, lfoWave::tri, 0.06).set ({ { "LFOtoFilter", 40 }, { "LFOtoFilterSource", 100 } })
        .amp (1.0, 2.0, 100, 2.5).echo (20, 55, 700, 950).reverb (1.7, 0.54, 0.35, -0.3)
        .macro (1, "Depth", { { "FilterFreq", 0.2 } }).macro (2, "Resonance", { { "FilterQ", 0.2 } })
        .macro (3, "Metal", { { "OscMix", 0.3 } }).macro (4, "Echoes", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-13);

    // The band-pass at 1400 gives the small-speaker sound by removing lows and highs from both the
    // table and the hiss. The Tuning macro moves that band, while the Voice macro moves the vowel
    // inside it, so the two can be set separately.
    bank.add ("Distant Radio", texture, "Poly,Noise", "Thin,Noisy,Vocal",
              "A narrow band-passed vowel table with hiss, like a voice on a far-away station. Hold chords and move the Tuning macro.")
        .voicing (voices::poly8).osc (wave::table, wave::saw, 20).wavetable (1, Wave::vowels, 128).noise (25)
        .filter (filter::bandPass2, 1400, 0.5, 55).lfo (1, lfoWave::tri, 0.3).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 40 } })
        .amp (0.3, 1.0, 90, 1.0).echo (15, 40, 450, 600).reverb (0.9, 0.5, 0.2, 0.3)
        .macro (1, "Tuning", { { "FilterFreq", 0.2 } }).macro (2, "Hiss", { { "NoiseMix", 0.25 } })
        .macro (3, "Voice", { { "Osc1WavetablePosition", 0.4 } }).macro (4, "Echoes", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-12);

    // LFO 1 is a drawn table running freely at 0.5 Hz, one pass every two seconds, with no tempo
    // lock. The three-second release leaves old notes sounding under new ones, so the patch relies
    // on its eight voices to let them overlap.
    bank.add ("Frozen Lake", texture, "Poly,Wavetable,Evolving", "Glassy,Airy,Moving",
              "Bell partials swept by a random-step LFO table, drenched in reverb. Play a few high notes and let them overlap.")
        .voicing (voices::poly8, 1).osc (wave::table, wave::tri, 25).wavetable (1, Wave::bellPartials, 100)
        .lfo (1, lfoWave::table, 0.5).lfoTable (1, Line::randomSteps, 0).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 50 } })
        .filter (filter::highPass2, 350, 0.1, 60).amp (0.1, 2.5, 70, 3.0).reverb (1.9, 0.52, 0.5, 0.3)
        .macro (1, "Sparkle", { { "LFOToTable1Position", 0.25 } }).macro (2, "Pattern", { { "LFO1TablePosition", 1.0 } })
        .macro (3, "Rate", { { "LFO1Rate", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-2.5);

    // A square LFO gives the filter two positions and no glide between them, so the throb is a
    // switch: at 2.5 Hz each position holds for 0.2 seconds. The second oscillator is another
    // octave down and 20 cents sharp, which roughens the low end.
    bank.add ("Engine Room", texture, "Mono,Noise", "Gritty,Dark,Noisy",
              "A low rumble of gritty waves and noise with a slow throb. Hold a low note as a menacing bed.")
        .voicing (voices::mono, -1).osc (wave::gritty, wave::square, 40).osc2 (-1, 20).noise (30, true)
        .filter (filter::lowPass, 400, 0.4, 70).lfo (1, lfoWave::square, 2.5).set ({ { "LFOtoFilter", 35 }, { "LFOtoFilterSource", 0 } })
        .amp (0.5, 1.0, 100, 1.5).reverb (1.0, 0.6, 0.25, -0.4)
        .macro (1, "Throb", { { "LFO1Rate", 0.15 } }).macro (2, "Rumble", { { "FilterFreq", 0.2 } })
        .macro (3, "Noise", { { "NoiseMix", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-12);

    // The oscillators read different tables and follow different LFOs, with periods of about 11
    // and 7.7 seconds, so their movements rarely line up. The spread already stands at 90, so the
    // Width macro raises the detune, where there is more room to move.
    bank.add ("Aurora", texture, "Poly,Unison,Evolving", "Bright,Wide,Airy",
              "A wide unison table pad high up, with both LFOs moving the harmonics. Play sustained clusters in the upper register.")
        .voicing (voices::poly8, 1).osc (wave::table, wave::table, 50).osc2 (1, 5).wavetable (1, Wave::harmonicSweep, 120).wavetable (2, Wave::bellPartials, 80)
        .unison (2, 22, 90).lfo (1, lfoWave::tri, 0.09).lfo (2, lfoWave::tri, 0.13)
        .set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 40 }, { "LFOToTable2Source", 1 }, { "LFOToTable2Position", 40 } })
        .filter (filter::highPass2, 250, 0.1, 45).amp (1.0, 2.0, 90, 2.5).chorus (40, 0.2, 2.0).reverb (1.8, 0.53, 0.45, 0.2)
        .macro (1, "Glow", { { "Osc1WavetablePosition", 0.3 } }).macro (2, "Motion", { { "LFOToTable1Position", 0.2 }, { "LFOToTable2Position", 0.2 } })
        .macro (3, "Width", { { "UnisonDetune", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-11);

    // The echo times are worked out from the 110 BPM set here: 60000 / 110 gives 545 ms for a
    // quarter note, and three quarters of that is 409 ms, a dotted eighth. They are plain numbers,
    // so recompute them if the tempo changes. One octave plus 702 cents is a ratio of 3 to 1.
    bank.add ("Clockwork Texture", texture, "Poly,Tempo Sync", "Metallic,Moving,Digital",
              "Ticking metallic steps from a drawn LFO table on the filter, in time with the tempo. Hold a chord and let the mechanism run.")
        .voicing (voices::poly8).osc (wave::square, wave::tri, 50).osc2 (1, 702).set ({ { "RingModulation", ring::full } }).tempo (110)
        .filter (filter::bandHigh, 1800, 0.5, 55).set ({ { "FilterSep", 12 } }).lfo (1, lfoWave::table, 2, true).lfoTable (1, Line::randomSteps, 0)
        .set ({ { "LFOtoFilter", 70 }, { "LFOtoFilterSource", 0 } }).amp (0.05, 1.0, 90, 1.0).echo (20, 45, 545, 409).reverb (1.0, 0.5, 0.2)
        .macro (1, "Tick Rate", { { "LFO1Rate", 0.05 } }).macro (2, "Pattern", { { "LFO1TablePosition", 1.0 } })
        .macro (3, "Centre", { { "FilterFreq", 0.2 } }).macro (4, "Echoes", { { "DelayFeedbackLeft", 0.2 }, { "DelayFeedbackRight", 0.2 } })
        .volume (-9);

    // The pitch comes from the filter: with full tracking the band centre doubles for each octave
    // played, from 800 to 1600, and high resonance makes the noise ring there. Lower the tracking
    // and the keys go out of tune. Resonance starts at 0.8, so the Whistle macro adds only 0.15.
    bank.add ("Hollow Wind", texture, "Poly,Noise", "Airy,Noisy,Hollow",
              "Pink noise through a resonant band-pass that tracks the keyboard, so keys pitch the wind. Play slow melodies or hold chords.")
        .voicing (voices::poly8).osc (wave::tri, wave::tri, 0).noise (92, true)
        .filter (filter::bandPass2, 800, 0.8, 60).set ({ { "KbdPitchToFilter", 1.0 } }).lfo (2, lfoWave::tri, 0.2)
        .set ({ { "LFOtoFilter", 15 }, { "LFOtoFilterSource", 100 } }).amp (0.8, 2.0, 90, 2.0).reverb (1.5, 0.56, 0.35)
        .macro (1, "Whistle", { { "FilterQ", 0.15 } }).macro (2, "Gust", { { "LFOtoFilter", 0.2 } })
        .macro (3, "Tone", { { "OscMix", 0.0 }, { "NoiseMix", -0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-10.5);

    // The random LFO jumps the table position about six times a second, so the tone changes in
    // steps and not in sweeps. The wheel and the Stutter macro both speed up that LFO, while
    // Breakup makes the jumps larger without changing their timing.
    bank.add ("Broken Transmission", texture, "Poly,Wavetable", "Digital,Gritty,Moving",
              "The grit table stepped by a random LFO, breaking up like a bad signal. Hold a chord; the wheel makes it stutter faster.")
        .voicing (voices::poly8).osc (wave::table, wave::tri, 25).wavetable (1, Wave::grit, 128)
        .lfo (1, lfoWave::random, 6).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 60 }, { "ModWheelLFO1Rate", 70 } })
        .filter (filter::lowHigh, 2500, 0.3, 55).set ({ { "FilterSep", -12 } }).amp (0.05, 1.0, 90, 0.8).echo (20, 40, 180, 270)
        .macro (1, "Breakup", { { "LFOToTable1Position", 0.2 } }).macro (2, "Stutter", { { "LFO1Rate", 0.2 } })
        .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Echoes", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-5);

    // Table 1 starts high at 200 and table 2 low at 60, so the Vowel macro pulls the first down
    // and pushes the second up. The LFO on table 1 is negative for the same reason, and its 0.04
    // Hz rate takes 25 seconds per cycle.
    bank.add ("Deep Space Choir", texture, "Poly,Wavetable,Evolving", "Vocal,Dark,Wide",
              "Low vowels an octave apart with a very long reverb and a slow pan spread. Hold one chord for a long time.")
        .voicing (voices::poly8, -1).osc (wave::table, wave::table, 50).osc2 (1, -4).wavetable (1, Wave::vowels, 200).wavetable (2, Wave::vowels, 60)
        .lfo (2, lfoWave::tri, 0.04).set ({ { "LFOToTable1Source", 1 }, { "LFOToTable1Position", -40 }, { "PanMode", 2 }, { "PanSpread", 60 } })
        .filter (filter::lowPass2, 2500, 0.1, 50).amp (1.2, 2.0, 95, 3.0).chorus (40, 0.2, 2.2).reverb (2.0, 0.51, 0.5, -0.2)
        .macro (1, "Vowel", { { "Osc1WavetablePosition", -0.5 }, { "Osc2WavetablePosition", 0.5 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Spread", { { "PanSpread", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6);

    // Effects: risers, zaps and noises.
    bank.add ("Noise Riser", fx, "Mono,Noise", "Noisy,Bright",
              "White noise whose filter rises over four seconds. Hold one key for a build-up and release on the drop.")
        .voicing (voices::mono).osc (wave::saw, wave::saw, 50).osc2 (0, 25).noise (75)
        .filter (filter::bandPass, 200, 0.45, 55).filterEnv (90, 4.0, 1.0, 100, 1.0).set ({ { "FiltEnvToPitch", 7 }, { "PitchEnvSource", 1 } })
        .amp (1.5, 1.0, 100, 1.5).reverb (1.5, 0.56, 0.35)
        .macro (1, "Rise Time", { { "FilterAttack", 0.15 } }).macro (2, "Noise", { { "NoiseMix", 0.2 } })
        .macro (3, "Pitch Rise", { { "FiltEnvToPitch", -0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-16.5);

    // The filter envelope is borrowed as a pitch envelope: its filter amount is 0, so the cutoff
    // stays put while FiltEnvToPitch bends the note. The aux route gives oscillator 2 a further
    // drop of its own. The Sweep macro therefore lengthens FilterDecay. The amp decay of 0.35
    // outlasts the 0.25 second drop, so its end is still heard.
    bank.add ("Laser Zap", fx, "Poly", "Bright,Digital",
              "A fast downward pitch sweep on every note. Tap keys for sci-fi shots; the Sweep macro makes the drop longer.")
        .voicing (voices::poly8, 1).osc (wave::square, wave::saw, 40).osc2 (1, 0)
        .set ({ { "FiltEnvToPitch", 7 }, { "PitchEnvSource", 1 }, { "AuxModDestination", aux::osc2Pitch }, { "AuxModEnvelope", 7 }, { "AuxModEnvSource", 1 } })
        .filterEnv (0, 0.001, 0.25, 0, 0.2).filter (filter::lowPass, 8000, 0.3, 55).amp (0.001, 0.35, 0, 0.2).echo (20, 35, 150, 225)
        .macro (1, "Sweep", { { "FilterDecay", 0.15 } }).macro (2, "Tone", { { "FilterFreq", -0.3 } })
        .macro (3, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } }).macro (4, "Resonance", { { "FilterQ", 0.3 } })
        .volume (-2.5);

    // LFOtoPitch is set directly and not through the wheel, so the siren swings as soon as a key
    // is held. At 0.8 Hz one rise and fall takes 1.25 seconds. The mix of 0 leaves a single square
    // wave, so nothing beats against the moving pitch.
    bank.add ("Alarm Siren", fx, "Mono", "Bright,Thin",
              "A square wave swinging in pitch on a triangle LFO, like a siren. Hold a note; the Rate macro makes it frantic.")
        .voicing (voices::mono, 1).osc (wave::square, wave::square, 0).lfo (1, lfoWave::tri, 0.8)
        .set ({ { "LFOtoPitch", 5 }, { "LFOtoPitchSource", 0 } }).filter (filter::lowPass, 4000, 0.2, 50).amp (0.05, 0.5, 100, 0.4)
        .reverb (1.0, 0.5, 0.2)
        .macro (1, "Rate", { { "LFO1Rate", 0.15 } }).macro (2, "Swing", { { "LFOtoPitch", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", -0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-10);

    // The amp envelope decays over three seconds to a sustain of 0, so the sound ends by itself
    // even with the key held. The filter decay has the same length to match. Fall Time changes
    // only the filter side, so a longer fall is still cut off by the amp fade.
    bank.add ("Downlifter", fx, "Poly,Noise", "Noisy,Dark",
              "Noise and a falling pitch that sinks over three seconds. Play it on the bar before a breakdown.")
        .voicing (voices::poly4).osc (wave::saw, wave::tri, 40).noise (45)
        .set ({ { "FiltEnvToPitch", -7 }, { "PitchEnvSource", 1 } }).filterEnv (-60, 0.001, 3.0, 0, 1.5)
        .filter (filter::lowPass, 12000, 0.3, 70).amp (0.01, 3.0, 0, 1.5).echo (20, 50, 400, 530).reverb (1.6, 0.55, 0.35)
        .macro (1, "Fall Time", { { "FilterDecay", 0.1 } }).macro (2, "Noise", { { "NoiseMix", 0.25 } })
        .macro (3, "Darkness", { { "FilterFreq", -0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-2);

    // The random LFO moves only oscillator 2, while oscillator 1 stays on the played note. Each
    // step changes the ratio between them, and so the ring modulator's sum and difference tones,
    // which is heard as a change of timbre as much as of pitch. Nine steps a second is near the
    // pace of syllables.
    bank.add ("Robot Chatter", fx, "Mono,Ring Mod", "Metallic,Digital,Moving",
              "Random steps on oscillator 2's pitch through the ring modulator make a machine babble. Hold a note; the wheel speeds the talk.")
        .voicing (voices::mono).osc (wave::saw, wave::tri, 60).osc2 (0, 500).set ({ { "RingModulation", ring::full } })
        .lfo (1, lfoWave::random, 9).set ({ { "AuxModDestination", aux::osc2Pitch }, { "AuxModAmount", 6 }, { "AuxModLfoMix", 0 }, { "ModWheelLFO1Rate", 60 } })
        .filter (filter::bandPass, 1500, 0.4, 55).amp (0.01, 0.5, 100, 0.3).echo (15, 30, 160, 240)
        .macro (1, "Chatter", { { "LFO1Rate", 0.15 } }).macro (2, "Pitch Range", { { "AuxModAmount", 0.1 } })
        .macro (3, "Centre", { { "FilterFreq", 0.2 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-5);

    // The filter amount is 0, so this envelope acts on pitch alone: it peaks within a millisecond
    // and is gone after 0.06 seconds, leaving the flick at the very start of a 0.45 second blip.
    // Sustain is 0, so holding a key adds nothing, and the Length macro works on AmpDecay.
    bank.add ("Bubble Pops", fx, "Poly", "Round,Clean,Moving",
              "Short sine blips with a rising pitch flick, scattered by the echo. Tap random keys high up.")
        .voicing (voices::poly8, 1).osc (wave::tri, wave::tri, 40).osc2 (1, 0).set ({ { "FiltEnvToPitch", 4 }, { "PitchEnvSource", 1 } })
        .filterEnv (0, 0.001, 0.06, 0, 0.05).filter (filter::lowPass, 5000, 0.0, 75).amp (0.001, 0.45, 0, 0.15).echo (30, 50, 190, 285)
        .reverb (0.8, 0.4, 0.2)
        .macro (1, "Flick", { { "FiltEnvToPitch", 0.2 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Echo", { { "DelayFeedbackLeft", 0.25 }, { "DelayFeedbackRight", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);
}
}
