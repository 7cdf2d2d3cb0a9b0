// Leads: mono and unison solo voices with glide, vibrato on the wheel and aftertouch,
// echoes and a few wavetable and sync-like colours.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Fills the bank with solo patches, each built as one chained expression: bank.add starts a recipe
// from its name, category, tags and description, the calls after it shape the sound, four macros
// expose its main controls and volume trims its level. Six patches pass through a local helper
// that claims LFO 1; the others set that LFO up for themselves or leave it alone. Settings use
// each parameter's own units while macro amounts are small fractions, so a cutoff of 3800 goes
// with a macro amount of 0.2. The trims run from -12.5 to 0, so recheck a patch's level after
// changing its sound.
void addLeads (Bank& bank)
{
    using namespace category;

    // Vibrato from LFO 1 on the mod wheel (semitones at full wheel).
    const auto wheelVibrato = [] (PatchRecipe& p, double depth) -> PatchRecipe& {
        // The recipe comes in and goes back by reference, so the chain can carry on with macros
        // after the call. Its argument is built first, so these settings land after everything
        // written inside the parentheses and would replace an LFO 1 set up there. Source 0 picks
        // LFO 1. Only the wheel amount gets the depth; LFOtoPitch is left as it was.
        return p.lfo (1, lfoWave::tri, 5.5).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", depth } });
    };

    // The 0.5 after the reverb call is the helper's depth, half a semitone at full wheel, not a
    // reverb argument. The echo times are in milliseconds: at 120 BPM a quarter note lasts 500 and
    // a dotted eighth 375, so the two repeats interlock.
    wheelVibrato (bank.add ("Solar Lead", lead, "Mono,Glide,Unison", "Bright,Fat,Wide",
              "A big unison saw lead with a quarter-note echo. Play legato for glide and push the wheel for vibrato.")
        .voicing (voices::mono).osc (wave::saw, wave::saw, 50).osc2 (0, 8).unison (2, 12, 50)
        .filter (filter::lowPass, 3800, 0.25, 55).filterEnv (25, 0.002, 0.5, 50, 0.2).amp (0.003, 0.5, 100, 0.25).glide (0.06)
        .echo (22, 35, 375, 500).reverb (0.7, 0.4, 0.12), 0.5)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Width", { { "UnisonDetune", 0.2 }, { "UnisonSpread", 0.2 } })
        .macro (3, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } }).macro (4, "Glide", { { "GlideTime", 0.25 } })
        .volume (-9.5);

    // Oscillator 2 sits exactly one octave up with no detune, so the pair does not beat and the
    // tone stays steady. No noise level is set here; the Breath macro is what brings noise in.
    wheelVibrato (bank.add ("Square Whistle", lead, "Mono,Glide", "Hollow,Clean,Soft",
              "A soft square lead that sits like a whistle above a track. Slow notes with wheel vibrato work best.")
        .voicing (voices::mono, 1).osc (wave::square, wave::tri, 30).osc2 (1, 0)
        .filter (filter::lowPass2, 2500, 0.1, 50).amp (0.02, 0.4, 100, 0.2).glide (0.08)
        .reverb (0.6, 0.4, 0.15), 0.35)
        .macro (1, "Tone", { { "FilterFreq", 0.25 } }).macro (2, "Breath", { { "NoiseMix", 0.15 } })
        .macro (3, "Glide", { { "GlideTime", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-9.5);

    // The wheel does two jobs here: it moves the table position and, through the helper, adds
    // vibrato. Only the upward bend range is set, to 7 semitones. The Cutoff macro is negative
    // because the filter already starts high, at 6000, so turning it up darkens the sound.
    wheelVibrato (bank.add ("Sync Screamer", lead, "Mono,Wavetable", "Aggressive,Bright,Digital",
              "A sync-style wavetable lead that tears open as the envelope sweeps the table. Bend up and lean on aftertouch for a brighter scream.")
        .voicing (voices::mono).osc (wave::table, wave::saw, 30).osc2 (0, 6).wavetable (1, Wave::syncSweep, 60)
        .set ({ { "AftertouchOsc1TablePosAmount", 60 }, { "ModWheelOsc1TablePosAmount", 50 }, { "BendRangeUp", 7 } })
        .filter (filter::lowPass, 6000, 0.2, 65).filterEnv (20, 0.002, 0.6, 60, 0.2).amp (0.002, 0.5, 100, 0.2).glide (0.04)
        .echo (15, 25, 250, 375), 0.45)
        .macro (1, "Sync Sweep", { { "Osc1WavetablePosition", 0.7 } }).macro (2, "Cutoff", { { "FilterFreq", -0.2 } })
        .macro (3, "Drive", { { "FilterDrive", 0.35 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-7.5);

    // This patch sets up LFO 1 itself because aftertouch needs a vibrato amount as well as the
    // wheel. A mix of 0 leaves only the first triangle, whose third harmonic is already just a
    // ninth of the fundamental; the low cutoff trims the rest towards a sine.
    bank.add ("Portamento Sine", lead, "Mono,Glide", "Clean,Soft,Round",
              "A near-sine lead with long glide, like a theremin. Play slowly and let every note slide; aftertouch adds vibrato.")
        .voicing (voices::mono, 1).osc (wave::tri, wave::tri, 0).filter (filter::lowPass2, 1200, 0.0, 55)
        .amp (0.05, 0.5, 100, 0.4).glide (0.25).lfo (1, lfoWave::tri, 6.0)
        .set ({ { "LFOtoPitchSource", 0 }, { "AftertouchPitchAmount", 0.6 }, { "ModWheelPitchAmount", 0.4 } })
        .reverb (0.9, 0.5, 0.2, -0.2)
        .macro (1, "Glide", { { "GlideTime", 0.3 } }).macro (2, "Vibrato Depth", { { "LFOtoPitch", 0.03 } })
        .macro (3, "Tone", { { "FilterFreq", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // The filter attack of 0.06 is longer than the amp attack of 0.02, so the note is already
    // sounding while the cutoff still climbs. That gap makes the swell, and the Swell macro widens
    // it by lengthening only the filter attack.
    wheelVibrato (bank.add ("Mellow Brass Lead", lead, "Mono", "Warm,Analog",
              "A brassy saw lead whose filter swells a little after each note starts. Play phrases with space between notes.")
        .voicing (voices::mono).osc (wave::saw, wave::saw, 45).osc2 (0, -6)
        .filter (filter::lowPass, 1200, 0.15, 55).filterEnv (45, 0.06, 0.5, 40, 0.3).amp (0.02, 0.4, 95, 0.2).glide (0.02)
        .reverb (0.6, 0.35, 0.12), 0.4)
        .macro (1, "Brightness", { { "FilterFreq", 0.3 } }).macro (2, "Swell", { { "FilterAttack", 0.15 } })
        .macro (3, "Bite", { { "EnvToFilter", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-7.5);

    // LFO 1 is a square wave aimed at the filter, so this patch must stay outside the vibrato
    // helper, which would turn it back into a triangle. The wheel sets the growl depth, and the
    // Growl macro raises LFOtoFilter so the effect also works without the wheel.
    bank.add ("Gritty Solo", lead, "Mono", "Gritty,Aggressive",
              "The Gritty waveform through a driven band-pass filter, for rock solos. Bend into notes; the wheel adds a fast growl.")
        .voicing (voices::mono).osc (wave::gritty, wave::saw, 35).osc2 (0, 10)
        .filter (filter::lowBand, 2000, 0.35, 85).set ({ { "FilterSep", 10 }, { "BendRangeUp", 12 } })
        .filterEnv (25, 0.002, 0.4, 50, 0.2).amp (0.002, 0.5, 100, 0.2)
        .lfo (1, lfoWave::square, 12).set ({ { "LFOtoFilterSource", 0 }, { "ModWheelFilterAmount", 40 } })
        .echo (15, 30, 330, 330)
        .macro (1, "Cutoff", { { "FilterFreq", 0.25 } }).macro (2, "Growl", { { "LFOtoFilter", 0.2 } })
        .macro (3, "Drive", { { "FilterDrive", 0.15 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-2.5);

    // The second oscillator's offset is in cents: 700 is seven semitones, an equal-tempered fifth.
    // Reaching the octave at 1200 takes another 500, which is the travel the Interval macro has to
    // cover through Osc2Detune.
    wheelVibrato (bank.add ("Fifth Lead", lead, "Mono,Glide", "Bright,Fat",
              "Two saws a fifth apart, a classic parallel-interval lead. Play simple melodies; the Interval macro moves the upper voice to an octave.")
        .voicing (voices::mono).osc (wave::saw, wave::saw, 45).osc2 (0, 700)
        .filter (filter::lowPass, 2800, 0.2, 55).filterEnv (25, 0.002, 0.4, 50, 0.2).amp (0.003, 0.5, 100, 0.2).glide (0.05)
        .echo (12, 30, 375, 375), 0.4)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Interval", { { "Osc2Detune", 0.2 } })
        .macro (3, "Resonance", { { "FilterQ", 0.3 } }).macro (4, "Glide", { { "GlideTime", 0.25 } })
        .volume (-6);

    // Some vibrato is present even with the wheel down, so LFO 1 is set up here with its own
    // LFOtoPitch of 0.12. Full wheel adds 0.3, about 0.42 semitones in total. LFO1Intro delays the
    // vibrato, and the second macro stretches that delay.
    bank.add ("Vowel Lead", lead, "Mono,Wavetable", "Vocal,Soft",
              "A singing lead that moves through the vowel table with aftertouch. Press into held notes to change the vowel; the wheel adds vibrato.")
        .voicing (voices::mono).osc (wave::table, wave::tri, 10).osc2 (1, 0).wavetable (1, Wave::vowels, 20)
        .set ({ { "AftertouchOsc1TablePosAmount", 80 }, { "ExpressionOsc1TablePosAmount", 60 } })
        .filter (filter::lowPass2, 5000, 0.1, 55).amp (0.03, 0.5, 100, 0.3).glide (0.06)
        .lfo (1, lfoWave::tri, 5.2).set ({ { "LFOtoPitchSource", 0 }, { "LFOtoPitch", 0.12 }, { "LFO1Intro", 0.6 }, { "ModWheelPitchAmount", 0.3 } })
        .reverb (0.8, 0.45, 0.18)
        .macro (1, "Vowel", { { "Osc1WavetablePosition", 0.8 } }).macro (2, "Vibrato Delay", { { "LFO1Intro", 0.15 } })
        .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);

    // The width modulation must use LFO 2, chosen by AuxModLfoMix 100, because the helper takes
    // LFO 1 for vibrato. Both pulse widths start well above the square wave's 50, so the Width
    // macro uses negative amounts to bring them back towards a fuller tone.
    wheelVibrato (bank.add ("Pulse Hero", lead, "Mono,Glide", "Bright,Thin,Analog",
              "A narrow, nasal pulse lead with PWM from LFO 2 and a dotted echo. Play fast runs; the Width macro fattens it.")
        .voicing (voices::mono).osc (wave::pulse, wave::pulse, 40).osc2 (0, -7).set ({ { "PulseWidth1", 80 }, { "PulseWidth2", 70 } })
        .set ({ { "AuxModDestination", aux::pw12 }, { "AuxModAmount", 15 }, { "AuxModLfoMix", 100 } }).lfo (2, lfoWave::tri, 0.9)
        .filter (filter::lowPass, 4500, 0.2, 55).amp (0.002, 0.4, 100, 0.15).glide (0.03).echo (18, 40, 280, 420), 0.4)
        .macro (1, "Width", { { "PulseWidth1", -0.4 }, { "PulseWidth2", -0.3 } }).macro (2, "PWM Depth", { { "AuxModAmount", 0.2 } })
        .macro (3, "Tone", { { "FilterFreq", 0.15 } }).macro (4, "Echo", { { "DelayFeedbackLeft", 0.2 }, { "DelayFeedbackRight", 0.2 } })
        .volume (-10.5);

    // One octave plus 386 cents is 1586 cents, a frequency ratio of about 2.5. Ring modulating
    // fundamentals at 1 and 2.5 gives a sum at 3.5 and a difference at 1.5, off the harmonics of
    // the played note. The product is heard on oscillator 2's side of the mix, so Metal raises
    // OscMix.
    bank.add ("Ring Lead", lead, "Mono,Ring Mod", "Metallic,Bright",
              "A ring-modulated lead with a bell-like inharmonic edge. Play slow melodies high up; Metal adds more of the ring product.")
        .voicing (voices::mono).osc (wave::tri, wave::saw, 60).osc2 (1, 386).set ({ { "RingModulation", ring::half } })
        .filter (filter::lowPass, 5000, 0.15, 55).amp (0.003, 0.6, 90, 0.3).glide (0.03)
        .lfo (1, lfoWave::tri, 5.0).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", 0.4 } }).reverb (0.7, 0.45, 0.15)
        .macro (1, "Metal", { { "OscMix", 0.35 } }).macro (2, "Ratio", { { "Osc2Detune", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-3);

    // The wheel amount is the exact negative of LFOtoPitch, so full wheel gives 2.5 - 2.5 = 0 and
    // the trill stops. Keep the two equal and opposite when changing either. With the Trill Depth
    // macro raised, full wheel no longer cancels all of it.
    bank.add ("Chiptune Hero", lead, "Mono", "Digital,Bright,Thin",
              "A square lead with a fast three-step arpeggio-like pitch pattern from LFO 1. Play single notes and hear them trill; the wheel removes the trill.")
        .voicing (voices::mono, 1).osc (wave::square, wave::square, 0).filter (filter::lowPass, 12000, 0.0, 50)
        .lfo (1, lfoWave::tri3, 12).set ({ { "LFOtoPitchSource", 0 }, { "LFOtoPitch", 2.5 }, { "ModWheelPitchAmount", -2.5 } })
        .amp (0.001, 0.3, 90, 0.1)
        .macro (1, "Trill Depth", { { "LFOtoPitch", 0.1 } }).macro (2, "Trill Rate", { { "LFO1Rate", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", -0.3 } }).macro (4, "Release", { { "AmpRelease", 0.2 } })
        .volume (-8.5);

    // The true flag selects pink noise. Half keyboard tracking raises the cutoff by half an octave
    // for each octave played, from 3000 to about 4240, so high notes keep some air without turning
    // harsh.
    bank.add ("Glass Flute", lead, "Mono,Noise", "Airy,Soft,Clean",
              "A breathy flute-like lead: a triangle with filtered noise that follows the envelope. Play with moderate velocity and slow vibrato from the wheel.")
        .voicing (voices::mono, 1).osc (wave::tri, wave::tri, 0).noise (14, true)
        .filter (filter::lowPass2, 3000, 0.1, 50).set ({ { "KbdPitchToFilter", 0.5 } }).amp (0.06, 0.5, 100, 0.25).glide (0.03)
        .lfo (1, lfoWave::tri, 4.8).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", 0.3 }, { "LFO1Intro", 0.4 } })
        .reverb (0.8, 0.45, 0.2)
        .macro (1, "Breath", { { "NoiseMix", 0.2 } }).macro (2, "Tone", { { "FilterFreq", 0.25 } })
        .macro (3, "Attack", { { "AmpAttack", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-5);

    // No osc2 offset is given, because in duo mode the second oscillator takes its pitch from its
    // own key and a built-in interval would shift that part. The Balance macro therefore sets the
    // level of one harmony part against the other.
    bank.add ("Duo Harmony Lead", lead, "Duo,Glide", "Bright,Analog",
              "Duo mode: hold two keys and each oscillator follows one, for two-part harmony lines. Move one finger while holding the other.")
        .voicing (voices::duo).osc (wave::saw, wave::pulse, 50).set ({ { "PulseWidth2", 65 } })
        .filter (filter::lowPass, 3000, 0.2, 55).filterEnv (20, 0.002, 0.4, 50, 0.2).amp (0.003, 0.5, 100, 0.2).glide (0.05)
        .echo (12, 30, 375, 375)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Balance", { { "OscMix", 0.3 } })
        .macro (3, "Glide", { { "GlideTime", 0.25 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-10.5);

    // The cutoff starts low, at 900, to leave room for the pedal to open it. The Pedal macro moves
    // the same two targets as the pedal, filter frequency and drive, so the patch works the same
    // way without one.
    bank.add ("Expression Lead", lead, "Mono,Expressive", "Warm,Round",
              "Made for an expression pedal: the pedal opens the filter and the wheel adds vibrato. Without a pedal, use the Pedal macro.")
        .voicing (voices::mono).osc (wave::saw, wave::tri, 40).osc2 (0, 4)
        .filter (filter::lowPass, 900, 0.25, 55).set ({ { "ExpressionFilterFreqAmount", 60 }, { "ExpressionDriveAmount", 30 } })
        .amp (0.01, 0.5, 100, 0.25).glide (0.04)
        .lfo (1, lfoWave::tri, 5.6).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", 0.4 } }).reverb (0.6, 0.4, 0.12)
        .macro (1, "Pedal", { { "FilterFreq", 0.35 }, { "FilterDrive", 0.1 } }).macro (2, "Resonance", { { "FilterQ", 0.3 } })
        .macro (3, "Glide", { { "GlideTime", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-8.5);

    // With the oscillator mix at 0 only the table sounds; the triangle adds nothing, which keeps
    // the spectrum to the table's own harmonics. The wheel is spent on table position, so this
    // lead has no wheel vibrato.
    bank.add ("Hollow Table Lead", lead, "Mono,Wavetable", "Hollow,Clean",
              "Odd harmonics only, from a soft flute-like tone to a hard square as you push the wheel. Play clear melodies in the middle register.")
        .voicing (voices::mono).osc (wave::table, wave::tri, 0).wavetable (1, Wave::hollow, 60)
        .set ({ { "ModWheelOsc1TablePosAmount", 70 } }).filter (filter::lowPass, 7000, 0.1, 55)
        .amp (0.01, 0.5, 100, 0.2).glide (0.04).echo (14, 30, 300, 450)
        .macro (1, "Hardness", { { "Osc1WavetablePosition", 0.6 } }).macro (2, "Tone", { { "FilterFreq", -0.3 } })
        .macro (3, "Glide", { { "GlideTime", 0.25 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-7);

    // LFO 1 plays a drawn table locked to the tempo, so it cannot also serve as vibrato. The table
    // position starts at 0, which leaves the Pattern macro its full travel of 1.0. At 120 BPM the
    // echoes are a dotted eighth, 375 ms, and an eighth, 250 ms.
    bank.add ("Sequence Lead", lead, "Mono,Tempo Sync", "Bright,Moving",
              "A lead whose filter is stepped by a drawn LFO table in time with the tempo. Hold long notes and let the pattern play.")
        .voicing (voices::mono).osc (wave::saw, wave::square, 40).osc2 (0, 5).tempo (120)
        .filter (filter::lowPass, 900, 0.4, 60).lfo (1, lfoWave::table, 4, true).lfoTable (1, Line::steps, 0)
        .set ({ { "LFOtoFilter", 70 }, { "LFOtoFilterSource", 0 } }).amp (0.003, 0.5, 100, 0.2)
        .echo (15, 35, 375, 250)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Pattern", { { "LFO1TablePosition", 1.0 } })
        .macro (3, "Depth", { { "LFOtoFilter", 0.15 } }).macro (4, "Resonance", { { "FilterQ", 0.3 } })
        .volume (-12.5);
}
}
