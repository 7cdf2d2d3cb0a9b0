// Strings, brass and organs: ensembles with slow attacks and vibrato, brass with
// filter swells and growl on aftertouch, organs from the drawbar table and the organ
// waves with fast chorus and percussion.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Fills the given bank with synthesizer presets, one fluent chain per preset. Each chain starts at
// bank.add with a name, category, tags and description, then sets voices, oscillators, filter,
// envelopes and effects on the recipe it gets back. It goes on to assign macros 1 to 4 and ends
// with an output level between -18.5 and 0. Values in set() use a parameter's own scale, while
// macro amounts are small signed offsets: DelayMixLeft is set to 20 but its macro moves it by
// 0.25. A negative macro amount lowers its parameter as the macro is turned up.
void addStringsBrassAndOrgans (Bank& bank)
{
    using namespace category;

    // Delayed vibrato on LFO 1, deepened by the wheel.
    const auto ensembleVibrato = [] (PatchRecipe& p) -> PatchRecipe& {
        // Source 0 routes LFO 1 to pitch. The 0.08 depth is there without the wheel, and the wheel
        // adds up to 0.3 on top. With an intro of 0.8 at rate 5.2, about four cycles pass before
        // the vibrato is fully in. Returning the recipe lets the caller carry on with macros and
        // volume after the wrapped part, so a patch passed through here should not also claim LFO
        // 1 for something else.
        return p.lfo (1, lfoWave::tri, 5.2).set ({ { "LFOtoPitchSource", 0 }, { "LFOtoPitch", 0.08 }, { "LFO1Intro", 0.8 }, { "ModWheelPitchAmount", 0.3 } });
    };

    // Strings.
    ensembleVibrato (bank.add ("Chamber Section", strings, "Poly,Unison", "Warm,Wide,Analog",
              "A full string section with a slow bow and delayed vibrato. Play legato chords; the wheel adds more vibrato.")
        .voicing (voices::poly16).osc (wave::saw, wave::saw, 50).osc2 (0, 8).unison (2, 14, 70)
        .filter (filter::lowPass2, 3200, 0.05, 45).set ({ { "KbdPitchToFilter", 0.4 } }).amp (0.35, 1.0, 95, 0.8)
        .chorus (45, 0.35, 1.6).reverb (1.2, 0.55, 0.25))
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Bow Speed", { { "AmpAttack", -0.05 } })
        .macro (3, "Ensemble", { { "ChorusLevel", 0.4 } }).macro (4, "Hall", { { "ReverbMix", 0.35 } })
        .volume (-15.5);

    // The vibrato helper wraps the sound settings only; macros and volume follow its closing
    // parenthesis. The Bow macro has a positive amount, so it lengthens the 0.15 attack, whereas
    // Bow Speed in the patch above is negative and shortens its attack. Check the sign before
    // copying a macro between patches.
    ensembleVibrato (bank.add ("Cello Legato", strings, "Mono,Glide", "Warm,Dark",
              "A solo low string with portamento between notes. Play slow melodies legato in the lower octaves.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::pulse, 35).osc2 (0, 5).set ({ { "PulseWidth2", 70 } })
        .filter (filter::lowBand, 1400, 0.2, 50).set ({ { "FilterSep", 14 } }).amp (0.15, 0.8, 95, 0.4).glide (0.08)
        .reverb (1.0, 0.5, 0.2))
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Bow", { { "AmpAttack", 0.08 } })
        .macro (3, "Glide", { { "GlideTime", 0.2 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-1.5);

    // Amp sustain is 0, so a held key dies away after the 0.35 decay and cannot ring on. The
    // filter envelope decays faster, in 0.15, so the bright part is gone before the level is,
    // which makes the snap. Raising either sustain would turn the pluck into a held tone. The
    // Length macro moves only the amp decay; the 0.3 release stays as it is.
    bank.add ("Pizzicato Hall", strings, "Poly", "Round,Clean",
              "Plucked strings in a hall: a short, rounded snap with a reverb tail. Play staccato chords and walking lines.")
        .voicing (voices::poly16).osc (wave::saw, wave::tri, 40).osc2 (0, 6)
        .filter (filter::lowPass, 1300, 0.1, 50).set ({ { "KbdPitchToFilter", 0.8 } }).filterEnv (35, 0.001, 0.15, 0, 0.1)
        .amp (0.001, 0.35, 0, 0.3).reverb (1.2, 0.6, 0.3)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Snap", { { "EnvToFilter", 0.2 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Aftertouch and expression each open the cutoff by the same amount, 45, from a fairly closed
    // 1600, so a player with either controller gets the swell. Only aftertouch also adds drive.
    // The swell is therefore mostly brightness, and raising the base cutoff leaves less room for
    // it.
    ensembleVibrato (bank.add ("Violin Swell", strings, "Poly,Expressive", "Bright,Soft",
              "High strings that swell in with the expression pedal or aftertouch. Hold chords and press in for crescendos.")
        .voicing (voices::poly8, 1).osc (wave::saw, wave::saw, 50).osc2 (0, -7)
        .filter (filter::lowPass, 1600, 0.05, 40).set ({ { "AftertouchFilterFreqAmount", 45 }, { "ExpressionFilterFreqAmount", 45 }, { "AftertouchDriveAmount", 30 } })
        .amp (0.6, 1.0, 95, 0.9).chorus (40, 0.3, 1.5).reverb (1.3, 0.6, 0.25))
        .macro (1, "Swell", { { "FilterFreq", 0.25 }, { "FilterDrive", 0.15 } }).macro (2, "Attack", { { "AmpAttack", -0.05 } })
        .macro (3, "Ensemble", { { "ChorusLevel", 0.4 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-9.5);

    // Source 100 selects LFO 2 for the filter, just as source 0 selects LFO 1 for pitch in the
    // vibrato patches; without it the synced LFO would not be the one moving the cutoff. At the
    // preset tempo of 120 a sixteenth lasts 60 / 120 / 4 = 0.125 seconds, giving eight pulses a
    // second. The depth macro acts on the same LFOtoFilter amount.
    bank.add ("Tremolo Strings", strings, "Poly,Tempo Sync", "Moving,Warm",
              "A string section played tremolo: a synced LFO pulses the level in sixteenths. Hold chords for tension.")
        .voicing (voices::poly16).osc (wave::saw, wave::saw, 50).osc2 (0, 9).tempo (120)
        .filter (filter::lowPass2, 2600, 0.05, 45).lfo (2, lfoWave::tri, 16, true)
        .set ({ { "LFOtoFilter", 40 }, { "LFOtoFilterSource", 100 } }).amp (0.2, 1.0, 95, 0.6).chorus (35, 0.3, 1.4).reverb (1.2, 0.55, 0.25)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Tremolo Depth", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Tremolo Rate", { { "LFO2Rate", 0.1 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-11);

    // The second oscillator sits one octave and 4 cents up, so the Octave macro only has to raise
    // OscMix to bring in the upper register. There is no unison here; the width comes from the
    // chorus, whose level of 80 is the highest in this function.
    bank.add ("String Machine", strings, "Poly", "Analog,Wide,Soft",
              "A vintage divide-down string ensemble: bright square and saw through a thick chorus. Play big, simple chords.")
        .voicing (voices::poly16).osc (wave::square, wave::saw, 50).osc2 (1, 4)
        .filter (filter::lowPass, 4000, 0.05, 45).amp (0.12, 1.0, 100, 0.7).chorus (80, 0.5, 2.4).reverb (0.9, 0.5, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Octave", { { "OscMix", 0.3 } })
        .macro (3, "Ensemble", { { "ChorusDepth", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-14);

    // Two unison copies of two saws give four saws per note. The second saw is 10 cents flat,
    // which at 110 Hz beats at roughly 0.6 Hz, a slow drift that suits low chords. A wider detune
    // would beat faster and blur the pitch.
    bank.add ("Dark Cellos Pad", strings, "Poly,Unison", "Dark,Warm,Wide",
              "Low divisi strings with a dark, thick body. Hold low chords under a mix.")
        .voicing (voices::poly8, -1).osc (wave::saw, wave::saw, 50).osc2 (0, -10).unison (2, 12, 60)
        .filter (filter::lowPass, 900, 0.1, 45).amp (0.4, 1.0, 95, 1.0).chorus (40, 0.3, 1.8).reverb (1.2, 0.55, 0.25, -0.3)
        .macro (1, "Brightness", { { "FilterFreq", 0.3 } }).macro (2, "Attack", { { "AmpAttack", 0.1 } })
        .macro (3, "Width", { { "UnisonSpread", 0.15 } }).macro (4, "Hall", { { "ReverbMix", 0.35 } })
        .volume (-14.5);

    // Brass.
    bank.add ("Brass Section", brass, "Poly,Velocity", "Bright,Fat,Analog",
              "A punchy synth brass section with a filter swell on every chord. Play short, accented stabs or held swells.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 7)
        .filter (filter::lowPass, 900, 0.15, 55).set ({ { "KbdVelToFilter", 40 } }).filterEnv (55, 0.05, 0.4, 45, 0.25)
        .amp (0.02, 0.5, 90, 0.25).reverb (0.9, 0.5, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Swell", { { "FilterAttack", 0.1 } })
        .macro (3, "Punch", { { "EnvToFilter", 0.2 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-14);

    // No LFOtoPitch depth is set, only the wheel amount, so this patch asks for vibrato from the
    // wheel alone. That is why it configures LFO 1 itself instead of using the ensemble helper,
    // which adds a constant depth. Aftertouch raises cutoff and drive together, and the Growl
    // macro adds to that same drive.
    bank.add ("Horn Solo", brass, "Mono,Glide,Expressive", "Warm,Round",
              "A soft French-horn-like solo voice; aftertouch adds growl and brightness. Play slow, singing melodies.")
        .voicing (voices::mono).osc (wave::saw, wave::tri, 40).osc2 (0, -4)
        .filter (filter::lowPass2, 700, 0.1, 50).filterEnv (35, 0.08, 0.5, 40, 0.3)
        .set ({ { "AftertouchFilterFreqAmount", 40 }, { "AftertouchDriveAmount", 30 } }).amp (0.05, 0.5, 95, 0.3).glide (0.04)
        .lfo (1, lfoWave::tri, 5.0).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", 0.3 } }).reverb (1.1, 0.55, 0.25)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Growl", { { "FilterDrive", 0.25 } })
        .macro (3, "Swell", { { "FilterAttack", 0.1 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-7);

    // FiltEnvToPitch starts at -0.6, so the Scoop macro needs a negative amount to deepen the
    // scoop; a positive one would flatten it out. BendRangeDown is widened to 12 so that a full
    // downward bend falls an octave.
    bank.add ("Trumpet Fall", brass, "Mono", "Bright,Punchy",
              "A bright trumpet-like lead with a small pitch scoop at the start. Play jazzy lines; bend down for falls.")
        .voicing (voices::mono).osc (wave::saw, wave::pulse, 30).osc2 (0, 3).set ({ { "PulseWidth2", 75 }, { "FiltEnvToPitch", -0.6 }, { "PitchEnvSource", 1 }, { "BendRangeDown", 12 } })
        .filter (filter::lowPass, 1600, 0.15, 55).filterEnv (40, 0.03, 0.3, 50, 0.2).amp (0.01, 0.5, 95, 0.2)
        .lfo (1, lfoWave::tri, 5.5).set ({ { "LFOtoPitchSource", 0 }, { "ModWheelPitchAmount", 0.35 } }).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Scoop", { { "FiltEnvToPitch", -0.05 } })
        .macro (3, "Bite", { { "EnvToFilter", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-8);

    // Amp sustain is 40, against 90 or 95 in the other brass patches, so a held chord drops back
    // after the 0.4 decay and reads as a stab. The Length macro raises that sustain rather than
    // the decay, which is how a held chord becomes a swell.
    bank.add ("Stab Brass", brass, "Poly,Unison", "Fat,Bright,Aggressive",
              "Huge unison brass hits for dance tracks. Play chords on the beat; the Length macro turns stabs into swells.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 10).unison (2, 16, 70)
        .filter (filter::lowPass, 1100, 0.2, 60).filterEnv (55, 0.01, 0.25, 20, 0.15).amp (0.005, 0.4, 40, 0.2).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Length", { { "AmpSustain", 0.4 } })
        .macro (3, "Punch", { { "EnvToFilter", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-15);

    // The second oscillator has no octave or cents offset, so the two waves do not beat against
    // each other and the low notes stay steady. The 450 cutoff is the lowest low-pass setting
    // here; the envelope opens it at each note, and the Blat macro increases that opening.
    bank.add ("Tuba Low", brass, "Mono", "Dark,Round,Warm",
              "A round, dark low brass voice. Play slow bass lines with a soft touch.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::tri, 50).osc2 (0, 0)
        .filter (filter::lowPass2, 450, 0.1, 55).filterEnv (40, 0.04, 0.4, 40, 0.2).amp (0.03, 0.5, 95, 0.2).reverb (0.8, 0.45, 0.12)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Blat", { { "EnvToFilter", 0.25 } })
        .macro (3, "Drive", { { "FilterDrive", 0.25 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Velocity acts in three places: the filter envelope routing (70, against 40 in Brass
    // Section), the cutoff itself and the attack. Change them together, or hard and soft notes
    // will lose their matching tone and onset. The square lies 1206 cents below the saw, an octave
    // plus a slight detune.
    bank.add ("Velocity Horns", brass, "Poly,Velocity", "Warm,Analog",
              "A horn section with a square an octave below, whose brightness and attack follow velocity closely. Soft playing is mellow, hard playing blares.")
        .voicing (voices::poly8).osc (wave::saw, wave::square, 40).osc2 (-1, -6)
        .filter (filter::lowPass2, 700, 0.1, 50).set ({ { "KbdVelToFilter", 70 }, { "VelocityFilterFreqAmount", 35 }, { "KbdVelToAttack", 0.5 } })
        .filterEnv (45, 0.06, 0.5, 40, 0.3).amp (0.04, 0.5, 95, 0.3).reverb (1.0, 0.5, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Blare", { { "EnvToFilter", 0.2 } })
        .macro (3, "Swell", { { "FilterAttack", 0.1 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-14);

    // Filed under lead although it sits among the brass. The delay lengths are in a 3 to 4 ratio:
    // the left repeats at 375, 750, 1125 and 1500, the right at 500, 1000 and 1500, so the sides
    // alternate and meet only every 1500. The Echo macro raises both mixes equally to keep the
    // sides balanced.
    bank.add ("Bright Lead", lead, "Mono,Glide", "Bright,Analog",
              "Two saws a few cents apart with a little glide and a stereo echo, with a brassy edge. Play melodies legato.")
        .voicing (voices::mono).osc (wave::saw, wave::saw, 50).osc2 (0, 7)
        .filter (filter::lowPass, 4200, 0.25).filterEnv (20, 0.001, 0.5, 50, 0.1).amp (0.003, 0.001, 100, 0.2).glide (0.06)
        .set ({ { "DelayMixLeft", 20 }, { "DelayMixRight", 20 }, { "DelayFeedbackLeft", 30 }, { "DelayFeedbackRight", 30 },
                { "DelayLengthLeft", 375 }, { "DelayLengthRight", 500 } })
        .macro (1, "Brightness", { { "FilterFreq", 0.15 } }).macro (2, "Glide", { { "GlideTime", 0.25 } })
        .macro (3, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } }).macro (4, "Resonance", { { "FilterQ", 0.3 } })
        .volume (-6);

    // Organs.
    bank.add ("Drawbar Organ", organ, "Poly", "Clean,Bright",
              "The full organ wave, straight on and off, with a fast chorus. Play chords and glissandi.")
        .voicing (voices::poly16).osc (wave::organ, wave::tri, 0).amp (0.004, 0.001, 100, 0.05).chorus (60, 1.6, 0.8)
        .macro (1, "Brightness", { { "FilterFreq", -0.2 } }).macro (2, "Rotor", { { "ChorusRate", 0.3 } })
        .macro (3, "Depth", { { "ChorusDepth", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-8.5);

    // Oscillator 1 must use the table wave for the wavetable choice to be heard, and a mix of 0
    // leaves it alone without the triangle. The wheel and macro 1 both move the table position, so
    // their effects combine.
    bank.add ("Registration Organ", organ, "Poly,Wavetable", "Clean,Warm",
              "The drawbar table: the wheel pulls out more drawbars, from a soft flute to full organ. Play chords and move the wheel.")
        .voicing (voices::poly16).osc (wave::table, wave::tri, 0).wavetable (1, Wave::drawbars, 90)
        .set ({ { "ModWheelOsc1TablePosAmount", 65 } }).amp (0.004, 0.001, 100, 0.06).chorus (50, 1.2, 0.9).reverb (0.8, 0.45, 0.12)
        .macro (1, "Drawbars", { { "Osc1WavetablePosition", 0.6 } }).macro (2, "Rotor Speed", { { "ChorusRate", 0.4 } })
        .macro (3, "Rotor Depth", { { "ChorusDepth", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-10);

    // The filter envelope has amount 0, so it does not move the cutoff; its 0.25 decay to zero
    // sustain serves the auxiliary route to the oscillator mix instead. Shortening that decay
    // changes the percussion, not the brightness. No filter is chosen here, and the Brightness
    // macro can only darken the sound.
    bank.add ("Percussive Organ", organ, "Poly", "Bright,Punchy",
              "A jazz organ with a percussive second-harmonic click on each note. Play short chords and fast runs.")
        .voicing (voices::poly16).osc (wave::organ, wave::tri, 35).osc2 (1, 702)
        .set ({ { "AuxModDestination", aux::oscMix }, { "AuxModEnvelope", -35 }, { "AuxModEnvSource", 1 } })
        .filterEnv (0, 0.001, 0.25, 0, 0.1).amp (0.003, 0.001, 100, 0.06).chorus (55, 1.5, 0.8).reverb (0.6, 0.4, 0.1)
        .macro (1, "Percussion", { { "OscMix", 0.3 } }).macro (2, "Rotor Speed", { { "ChorusRate", 0.4 } })
        .macro (3, "Brightness", { { "FilterFreq", -0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-9);

    // One octave plus 702 cents is 1902 cents, close to a 3 to 1 frequency ratio, so the second
    // rank blends with the third harmonic of the first. Mixture raises that rank. With sustain at
    // 100 the 0.001 decay has nothing to fall to, as in the other organs.
    bank.add ("Cathedral Pipes", organ, "Poly", "Bright,Wide",
              "A pipe organ with octave and fifth ranks in a huge hall. Hold chords and let the hall carry them.")
        .voicing (voices::poly16).osc (wave::square, wave::saw, 45).osc2 (1, 702)
        .filter (filter::lowPass, 5000, 0.05, 45).amp (0.06, 0.001, 100, 1.2).reverb (1.9, 0.52, 0.45, 0.1)
        .macro (1, "Mixture", { { "OscMix", 0.3 } }).macro (2, "Brightness", { { "FilterFreq", 0.15 } })
        .macro (3, "Attack", { { "AmpAttack", 0.1 } }).macro (4, "Hall", { { "ReverbMix", 0.3 } })
        .volume (-14);

    // A square wave holds only odd harmonics, which gives the hollow tone, while the pulse at
    // width 70 adds even ones for the reed. The Reed macro moves the width further from the square
    // shape. Noise starts at 5, low enough to sit under the notes until Wind raises it.
    bank.add ("Reed Organ", organ, "Poly", "Warm,Hollow,Soft",
              "A small pump organ with a reedy, hollow voice and gentle wind noise. Play hymns and slow chords.")
        .voicing (voices::poly16).osc (wave::pulse, wave::square, 40).osc2 (0, 4).set ({ { "PulseWidth1", 70 } }).noise (5, true)
        .filter (filter::lowPass2, 2200, 0.1, 45).amp (0.05, 0.001, 100, 0.2).reverb (0.7, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Wind", { { "NoiseMix", 0.15 } })
        .macro (3, "Reed", { { "PulseWidth1", 0.3 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-17);

    // The last filter argument is 90 here, against 40 to 60 in the other patches that give one,
    // and the Drive macro is kept to 0.1 because it starts so high. The chorus already runs fast
    // at 1.9, so Rotor Speed is negative and slows it down.
    bank.add ("Overdrive Organ", organ, "Poly", "Gritty,Aggressive",
              "A rock organ pushed into drive with a fast rotor. Play power chords and fast trills.")
        .voicing (voices::poly16).osc (wave::organ, wave::square, 25).osc2 (1, 0).filter (filter::lowPass, 5000, 0.15, 90)
        .amp (0.003, 0.001, 100, 0.06).chorus (70, 1.9, 1.0)
        .macro (1, "Drive", { { "FilterDrive", 0.1 } }).macro (2, "Rotor Speed", { { "ChorusRate", -0.4 } })
        .macro (3, "Brightness", { { "FilterFreq", -0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-18.5);

    // This is a high-pass filter, so raising FilterFreq from 250 removes more bass, the reverse of
    // the Brightness macros elsewhere. The vibrato has a fixed depth of 0.1 and sets no intro or
    // wheel amount; its macro adds only a small 0.02, since pitch depth is quickly heard as out of
    // tune.
    bank.add ("Combo Organ", organ, "Poly", "Bright,Thin",
              "A thin, buzzy sixties combo organ with vibrato. Play bouncy chord riffs.")
        .voicing (voices::poly16).osc (wave::square, wave::pulse, 40).osc2 (1, 0).set ({ { "PulseWidth2", 80 } })
        .filter (filter::highPass2, 250, 0.1, 50).lfo (1, lfoWave::tri, 6.5).set ({ { "LFOtoPitch", 0.1 }, { "LFOtoPitchSource", 0 } })
        .amp (0.003, 0.001, 100, 0.05).reverb (0.5, 0.35, 0.1)
        .macro (1, "Vibrato", { { "LFOtoPitch", 0.02 } }).macro (2, "Buzz", { { "OscMix", 0.3 } })
        .macro (3, "Low Cut", { { "FilterFreq", 0.15 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-11);
}
}
