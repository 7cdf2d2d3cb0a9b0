// Keys, plucks and bells: velocity-shaped attacks and decays, keyboard-tracked filters,
// drawbar and bell tables, harpsichord and electric-piano colours.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Adds keyboard sounds, then plucks, then bells to the given bank, each as one chain from add to
// the final level. The amplitude envelope does most to tell the groups apart: many keys settle on
// a sustain level, the plucks fall to zero even while held, and the bells ring through long decays
// and releases. Since parameters are named by plain strings, spelling must match exactly. Where a
// wave::table is used, the first wavetable argument has to match its slot, as in the opening
// patch, which has the table second and so passes 2.
void addKeysPlucksAndBells (Bank& bank)
{
    using namespace category;

    // Keys.
    bank.add ("Velvet Tines", keys, "Poly,Velocity", "Warm,Round,Clean",
              "An electric-piano colour: a sine body with a bell-like tine that velocity brings out. Play chords softly, then dig in for bark.")
        .voicing (voices::poly16).osc (wave::tri, wave::table, 30).osc2 (2, 2).wavetable (2, Wave::bellPartials, 60)
        .set ({ { "VelocityOsc2TablePosAmount", 50 }, { "KbdVelToFilter", 50 }, { "KbdPitchToFilter", 0.6 } })
        .filter (filter::lowPass, 1800, 0.1, 50).filterEnv (40, 0.001, 0.8, 20, 0.5).amp (0.002, 2.5, 25, 0.5)
        .lfo (1, lfoWave::tri, 4.5).set ({ { "PanMode", 3 }, { "PanSpread", 40 } }).chorus (35, 0.6, 1.0)
        .macro (1, "Bark", { { "EnvToFilter", 0.25 } }).macro (2, "Tine", { { "OscMix", 0.3 } })
        .macro (3, "Tremolo", { { "ChorusLevel", 0.4 } }).macro (4, "Decay", { { "AmpDecay", 0.1 } })
        .volume (-5.5);

    // Sustain is 0, so a held note fades out over a decay of 3.0 as a struck string would; the
    // Sustain macro lifts that floor and turns it into a holding sound. The hammer is noise at a
    // resting 6 with an envelope route on the noise mix. Its macro adds only 0.1 because a little
    // noise is heard clearly over a bright wave.
    bank.add ("Studio Upright", keys, "Poly,Velocity", "Bright,Clean",
              "A bright, percussive piano-like key with a hammer click and a long decay. Play it like a piano; velocity sets brightness.")
        .voicing (voices::poly16).osc (wave::harpsichord, wave::tri, 40).osc2 (1, 3).noise (6)
        .filter (filter::lowPass, 2500, 0.1, 50).set ({ { "KbdVelToFilter", 60 }, { "KbdPitchToFilter", 0.8 } })
        .filterEnv (35, 0.001, 0.6, 10, 0.4).amp (0.001, 3.0, 0, 0.4).reverb (0.7, 0.4, 0.12)
        .set ({ { "AuxModDestination", aux::noiseMix }, { "AuxModEnvelope", -40 }, { "AuxModEnvSource", 1 } })
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Hammer", { { "NoiseMix", 0.1 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-8);

    // Oscillator 2 is an octave up and 4 cents sharp. For a 220 Hz note it plays about 441 Hz
    // against the first oscillator's second harmonic at 440, a beat of roughly one per second that
    // keeps the two ranks from fusing. No filter envelope is set, so the plucked shape comes from
    // the amplitude.
    bank.add ("Harpsichord Court", keys, "Poly", "Bright,Thin",
              "The harpsichord wave with a quick plucked decay and a small room. Play counterpoint with both hands.")
        .voicing (voices::poly16).osc (wave::harpsichord, wave::harpsichord, 40).osc2 (1, 4)
        .filter (filter::lowPass, 6000, 0.1, 50).set ({ { "KbdPitchToFilter", 0.5 } }).amp (0.001, 1.8, 0, 0.25).reverb (0.5, 0.35, 0.12)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Octave Rank", { { "OscMix", 0.4 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // Widths of 85 and 75 are far from a square's 50, which gives the thin, nasal tone; the Width
    // macro is negative to pull oscillator 1 back towards a fuller wave. Mute is negative too,
    // shortening an amplitude decay that is already only 0.6. This patch has the lowest level in
    // the function.
    bank.add ("Funk Comp Keys", keys, "Poly,Velocity", "Bright,Punchy,Thin",
              "A clipped, nasal pulse key for funk comping. Play short, rhythmic chords; velocity opens the filter.")
        .voicing (voices::poly8).osc (wave::pulse, wave::pulse, 30).osc2 (1, 0).set ({ { "PulseWidth1", 85 }, { "PulseWidth2", 75 } })
        .filter (filter::lowPass2, 2200, 0.2, 70).set ({ { "VelocityFilterFreqAmount", 40 } }).filterEnv (35, 0.001, 0.15, 20, 0.05)
        .amp (0.001, 0.6, 35, 0.05)
        .macro (1, "Bite", { { "FilterFreq", 0.2 } }).macro (2, "Mute", { { "AmpDecay", -0.05 } })
        .macro (3, "Width", { { "PulseWidth1", -0.4 } }).macro (4, "Wah", { { "FilterQ", 0.35 } })
        .volume (-11);

    // Oscillator 2 sits two octaves up, at four times the played pitch. A triangle contains only
    // odd harmonics, so that fourth partial is missing from oscillator 1, and the Bell macro adds
    // a new tone instead of doubling an existing one.
    bank.add ("Glass Tine Piano", keys, "Poly", "Glassy,Soft",
              "A soft, glassy electric-piano with chorus. Play lush extended chords; the Bell macro adds shine.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 35).osc2 (2, 0)
        .filter (filter::lowPass2, 3000, 0.05, 50).set ({ { "KbdVelToFilter", 30 } }).amp (0.002, 2.5, 35, 0.6)
        .chorus (50, 0.5, 1.3).reverb (0.9, 0.45, 0.15)
        .macro (1, "Bell", { { "OscMix", 0.3 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Chorus", { { "ChorusLevel", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6);

    // Two octaves and 14 cents make a ratio of about 4.03 instead of 4. With oscillator 1 at 440
    // Hz, the second plays near 1774 Hz, not 1760, which is the out-of-tune ring. Detune adds only
    // 0.01 so the partial stays close to its octave. The high-pass at 400 takes away the body that
    // would hide it.
    bank.add ("Toy Piano", keys, "Poly", "Bright,Metallic,Thin",
              "A small, tinny piano with slightly out-of-tune ringing partials. Play simple melodies high up.")
        .voicing (voices::poly8, 1).osc (wave::tri, wave::square, 45).osc2 (2, 14)
        .filter (filter::highPass2, 400, 0.15, 50).amp (0.001, 0.8, 0, 0.3).reverb (0.4, 0.3, 0.12)
        .macro (1, "Tin", { { "OscMix", 0.3 } }).macro (2, "Detune", { { "Osc2Detune", 0.01 } })
        .macro (3, "Low Cut", { { "FilterFreq", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-6);

    // Velocity reaches the drive through KbdVelToDrive, while Bite raises the drive's starting
    // point, so turning Bite up makes soft notes growl too and narrows the contrast. The wheel and
    // the Tremolo macro both bring in the filter LFO, so what pulses is brightness rather than
    // level.
    bank.add ("Reed Piano Bite", keys, "Poly,Velocity", "Warm,Gritty",
              "A reedy electric-piano with drive that grows with velocity. Hard chords growl, soft ones purr.")
        .voicing (voices::poly16).osc (wave::tri, wave::pulse, 35).osc2 (0, 0).set ({ { "PulseWidth2", 65 }, { "KbdVelToDrive", 50 } })
        .filter (filter::lowPass, 1600, 0.15, 65).filterEnv (30, 0.001, 0.6, 20, 0.3).amp (0.002, 2.0, 30, 0.4)
        .lfo (1, lfoWave::tri, 5.0).set ({ { "LFOtoFilterSource", 0 }, { "ModWheelFilterAmount", 30 } })
        .macro (1, "Bite", { { "FilterDrive", 0.2 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Tremolo", { { "LFOtoFilter", 0.1 } }).macro (4, "Decay", { { "AmpDecay", 0.1 } })
        .volume (-6);

    // The table starts at 220, the highest position used here, so Edge has to move it downwards
    // with a negative amount. Velocity acts on the same position, which means a new starting point
    // changes the feel of both. There is no filter envelope to compete with the table for the
    // brightness.
    bank.add ("Digital Keys", keys, "Poly,Wavetable", "Digital,Bright,Glassy",
              "Crisp digital keys: the pulse-sweep table closes from a thin edge to a square as notes decay. Comp chords; velocity sets the edge.")
        .voicing (voices::poly16).osc (wave::table, wave::tri, 30).osc2 (1, 0).wavetable (1, Wave::pulseSweep, 220)
        .set ({ { "VelocityOsc1TablePosAmount", 30 } }).filter (filter::lowPass, 5000, 0.1, 50).amp (0.001, 1.8, 20, 0.4)
        .chorus (30, 0.4, 0.8).reverb (0.6, 0.4, 0.12)
        .macro (1, "Edge", { { "Osc1WavetablePosition", -0.6 } }).macro (2, "Brightness", { { "FilterFreq", 0.15 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-0.5);

    // An attack of 0.006 is the slowest of the keys and takes the click off the front. The cutoff
    // is low at 900, so keyboard tracking of 0.8 is needed to stop high notes from being muffled.
    // Felt is negative: turning it up closes the filter further.
    bank.add ("Soft Felt", keys, "Poly", "Soft,Warm,Dark",
              "A muted, felted piano tone: very little attack and a dark body. Play quiet, intimate chords.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 25).osc2 (1, -3)
        .filter (filter::lowPass2, 900, 0.05, 45).set ({ { "KbdPitchToFilter", 0.8 } }).amp (0.006, 2.5, 15, 0.6).reverb (0.8, 0.45, 0.2, -0.3)
        .macro (1, "Felt", { { "FilterFreq", -0.15 } }).macro (2, "Body", { { "OscMix", 0.3 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // For the filter, source 100 goes with LFO 2, whereas the table routes use 1 for it. Motor
    // changes LFO2Rate, so it controls the tremolo only while that source stays at LFO 2. At 5
    // cycles per second each pulse lasts 0.2 seconds, and it moves the cutoff, not the volume.
    bank.add ("Vibe Bars", keys, "Poly", "Metallic,Soft,Moving",
              "Vibraphone-like bars with a motor tremolo from LFO 2. Play chords and let them ring; Motor sets the tremolo speed.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 30).osc2 (2, 0).set ({ { "PulseWidth1", 50 } })
        .filter (filter::lowPass, 4000, 0.1, 50).lfo (2, lfoWave::tri, 5.0).set ({ { "LFOtoFilter", 20 }, { "LFOtoFilterSource", 100 } })
        .amp (0.001, 3.0, 0, 1.2).reverb (0.9, 0.5, 0.18)
        .macro (1, "Motor", { { "LFO2Rate", 0.1 } }).macro (2, "Tremolo Depth", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Bars", { { "OscMix", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-7);

    // The filter decays in 0.5 and the amplitude in 1.6, both down to 10, so a chord starts bright
    // and then carries on as a darker body. Raising only the Decay macro lengthens that body and
    // leaves the snap as short as before.
    bank.add ("Pulse Piano", keys, "Poly,Velocity", "Analog,Bright",
              "An analog polysynth piano patch: pulse waves with a velocity-sensitive filter snap. Good for house piano riffs.")
        .voicing (voices::poly16).osc (wave::pulse, wave::saw, 40).osc2 (1, 0).set ({ { "PulseWidth1", 65 }, { "KbdVelToFilter", 60 } })
        .filter (filter::lowPass, 1500, 0.2, 50).filterEnv (50, 0.001, 0.5, 10, 0.3).amp (0.001, 1.6, 10, 0.35).reverb (0.6, 0.4, 0.12)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Snap", { { "EnvToFilter", 0.2 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-9);

    // The expression pedal and the Pedal macro open the same cutoff and can add up, so the
    // starting 1200 has to sound complete with both at rest. Velocity reaches the filter by a
    // separate route, and Bark changes the envelope depth, leaving the pedal's range alone.
    bank.add ("Stage Keys", keys, "Poly,Expressive", "Warm,Clean",
              "A warm stage electric-piano where the expression pedal opens the tone. Play chords and ballads; use the Pedal macro without a pedal.")
        .voicing (voices::poly16).osc (wave::tri, wave::saw, 20).osc2 (1, 0)
        .filter (filter::lowPass, 1200, 0.1, 50).set ({ { "ExpressionFilterFreqAmount", 45 }, { "KbdVelToFilter", 40 } })
        .filterEnv (30, 0.001, 0.7, 20, 0.4).amp (0.002, 2.2, 30, 0.45).chorus (30, 0.5, 1.0).reverb (0.7, 0.4, 0.12)
        .macro (1, "Pedal", { { "FilterFreq", 0.3 } }).macro (2, "Bark", { { "EnvToFilter", 0.2 } })
        .macro (3, "Chorus", { { "ChorusLevel", 0.4 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-5);

    // Plucks.
    bank.add ("Glass Pluck", pluck, "Poly", "Bright,Clean",
              "A pulse wave that decays quickly through a keyboard-tracked filter. Play broken chords and arpeggios.")
        .voicing (voices::poly8).osc (wave::pulse, wave::tri, 0).set ({ { "PulseWidth1", 70 } })
        .filter (filter::lowPass, 1800, 0.35).set ({ { "KbdPitchToFilter", 1.0 } }).filterEnv (55, 0.005, 0.35, 0, 0.3)
        .amp (0.005, 0.9, 0, 0.35).reverb (0.8, 0.4, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Pluck", { { "EnvToFilter", 0.2 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6.5);

    // The woody click comes from a filter envelope only 0.05 long over an amplitude decay of 0.7.
    // The square two octaves up gives that envelope something bright to shape, but at a mix of 15
    // it stays behind the triangle. Lengthening the filter decay would turn the click into a
    // sweep.
    bank.add ("Kalimba Drop", pluck, "Poly", "Round,Clean,Soft",
              "A thumb-piano pluck: a sine with a short woody click. Play gentle patterns in the middle and upper register.")
        .voicing (voices::poly8).osc (wave::tri, wave::square, 15).osc2 (2, 0)
        .filter (filter::lowPass2, 2500, 0.1, 55).filterEnv (30, 0.001, 0.05, 0, 0.05).amp (0.001, 0.7, 0, 0.4).reverb (0.7, 0.4, 0.15)
        .macro (1, "Click", { { "OscMix", 0.2 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-2);

    // Four cents at 220 Hz is about 0.5 Hz, one beat in two seconds, longer than the 1.4 decay. A
    // note therefore hears part of a single beat, a gentle drift rather than a wobble.
    // KbdPitchToFilter at 1.0, the largest amount in this function, keeps the tone even from low
    // to high notes.
    bank.add ("Nylon Pluck", pluck, "Poly,Velocity", "Warm,Soft",
              "A nylon-string-like pluck with a soft attack and warm body. Play fingerstyle chords and single lines.")
        .voicing (voices::poly16).osc (wave::saw, wave::tri, 50).osc2 (0, 4)
        .filter (filter::lowPass, 900, 0.15, 50).set ({ { "KbdPitchToFilter", 1.0 }, { "KbdVelToFilter", 40 } })
        .filterEnv (45, 0.001, 0.4, 5, 0.3).amp (0.001, 1.4, 0, 0.35).reverb (0.6, 0.4, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Pluck", { { "EnvToFilter", 0.2 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // With DelaySync on, the echo follows the tempo through the lengths 6 and 8. The free times
    // 375 and 500 have the same 3:4 ratio, so change both pairs together to keep the rhythm alike
    // when sync is switched off. The Echo and Feedback macros move left and right by equal
    // amounts; moving one side would tilt the stereo image.
    bank.add ("Echo Pluck", pluck, "Poly,Tempo Sync", "Bright,Wide",
              "A short saw pluck thrown into a ping-pong echo. Play sparse notes and let the echoes fill the gaps.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 9)
        .filter (filter::lowPass, 1400, 0.3, 50).filterEnv (55, 0.001, 0.25, 0, 0.2).amp (0.001, 0.5, 0, 0.3)
        .set ({ { "DelaySync", 1 }, { "DelayLengthLeftSync", 6 }, { "DelayLengthRightSync", 8 }, { "DelayFeedbackMode", 1 } })
        .echo (30, 45, 375, 500).reverb (0.6, 0.4, 0.12)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Echo", { { "DelayMixLeft", 0.2 }, { "DelayMixRight", 0.2 } })
        .macro (3, "Feedback", { { "DelayFeedbackLeft", 0.2 }, { "DelayFeedbackRight", 0.2 } }).macro (4, "Decay", { { "AmpDecay", 0.1 } })
        .volume (0);

    // The table is in slot 2, so the wavetable call passes 2. That oscillator sits two octaves
    // above the first, which is where the first overtone of a real marimba bar is tuned; changing
    // the octave would cost the wooden character. Mallet raises this overtone through the mix.
    bank.add ("Marimba Wood", pluck, "Poly", "Round,Warm,Hollow",
              "A woody mallet pluck: a hollow square and sine with a quick decay. Play rolling patterns with both hands.")
        .voicing (voices::poly16).osc (wave::tri, wave::table, 30).osc2 (2, 0).wavetable (2, Wave::hollow, 80)
        .filter (filter::lowPass2, 2200, 0.1, 55).set ({ { "KbdPitchToFilter", 0.8 } }).amp (0.001, 0.5, 0, 0.3).reverb (0.6, 0.35, 0.12)
        .macro (1, "Mallet", { { "OscMix", 0.3 } }).macro (2, "Decay", { { "AmpDecay", 0.08 } })
        .macro (3, "Tone", { { "FilterFreq", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-1);

    // Decay and release do different jobs here: a held note fades over 2.0, while a released one
    // keeps ringing over 1.2, and Tail lengthens only the latter. The filter's release of 0.8
    // darkens the tail as it fades. Fast runs leave many tails sounding at once, hence sixteen
    // voices.
    bank.add ("Harp Glint", pluck, "Poly", "Bright,Glassy,Clean",
              "A bright harp-like pluck with a long, shimmering tail. Sweep glissandi with the white keys.")
        .voicing (voices::poly16).osc (wave::tri, wave::saw, 25).osc2 (1, 3)
        .filter (filter::lowPass, 3000, 0.15, 50).set ({ { "KbdPitchToFilter", 0.7 } }).filterEnv (35, 0.001, 0.3, 10, 0.8)
        .amp (0.001, 2.0, 0, 1.2).chorus (25, 0.4, 1.0).reverb (1.2, 0.6, 0.25)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Tail", { { "AmpRelease", 0.1 } })
        .macro (3, "Shimmer", { { "ChorusLevel", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // Macro 1, the wheel and velocity all shift the same table position, which starts at 40 to
    // leave them headroom. The envelope's filter amount is 0, so the cutoff stays open at 7000 and
    // the table sets the colour. Sub raises the mix because oscillator 2 is the one an octave
    // down.
    bank.add ("Wavetable Pluck", pluck, "Poly,Wavetable", "Digital,Bright",
              "A pluck that falls from the bright end of the harmonic table to a sine as it decays. Play fast sequences; the wheel moves the start point.")
        .voicing (voices::poly8).osc (wave::table, wave::tri, 20).osc2 (-1, 0).wavetable (1, Wave::harmonicSweep, 40)
        .set ({ { "AuxModEnvSource", 1 }, { "ModWheelOsc1TablePosAmount", 60 }, { "VelocityOsc1TablePosAmount", 60 } })
        .filter (filter::lowPass, 7000, 0.1, 55).filterEnv (0, 0.001, 0.3, 0, 0.2).amp (0.001, 0.6, 0, 0.3).echo (15, 30, 250, 375)
        .macro (1, "Table Start", { { "Osc1WavetablePosition", 0.6 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
        .macro (3, "Sub", { { "OscMix", 0.3 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (0);

    // Resonance starts at 0.7, so its macro adds only 0.2. The whistle sits at the cutoff, and
    // keyboard tracking of 0.8 makes it roughly follow the notes. Length raises both decays: with
    // the amplitude alone, the filter would still shut in 0.12 and the extra length would be dull.
    bank.add ("Resonant Blip", pluck, "Poly", "Squelchy,Bright",
              "A very short, resonant saw blip that pings on the filter. Play staccato patterns; Resonance makes it whistle.")
        .voicing (voices::poly8).osc (wave::saw, wave::square, 30).osc2 (0, 0)
        .filter (filter::lowPass, 700, 0.7, 55).filterEnv (65, 0.001, 0.12, 0, 0.08).amp (0.001, 0.25, 0, 0.12)
        .set ({ { "KbdPitchToFilter", 0.8 } }).reverb (0.5, 0.35, 0.12)
        .macro (1, "Cutoff", { { "FilterFreq", 0.25 } }).macro (2, "Resonance", { { "FilterQ", 0.2 } })
        .macro (3, "Length", { { "AmpDecay", 0.1 }, { "FilterDecay", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-8.5);

    // The filter amount is 0, so the band-pass stays still while FiltEnvToPitch gives a twang 0.08
    // long. The depth is only 0.3, against 5 for the zap in Hi Pass Zap, and the macro adds just
    // 0.05, because a larger bend would blur the pitch of a melody.
    bank.add ("Koto Steps", pluck, "Poly", "Bright,Thin,Metallic",
              "A plucked string with a twang from the pitch envelope. Play pentatonic melodies and bend into notes.")
        .voicing (voices::poly8).osc (wave::saw, wave::pulse, 40).osc2 (0, 0).set ({ { "PulseWidth2", 85 }, { "FiltEnvToPitch", 0.3 }, { "PitchEnvSource", 1 } })
        .filter (filter::bandPass2, 2000, 0.25, 55).set ({ { "KbdPitchToFilter", 0.9 } }).filterEnv (0, 0.001, 0.08, 0, 0.05)
        .amp (0.001, 1.2, 0, 0.4).reverb (0.7, 0.4, 0.15)
        .macro (1, "Twang", { { "FiltEnvToPitch", 0.05 } }).macro (2, "Tone", { { "FilterFreq", 0.2 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Two unison voices on top of two saws 12 cents apart give the width; at 220 Hz that offset
    // alone beats about 1.5 times a second. Length must raise sustain as well as decay: sustain
    // starts at 0, so a longer decay by itself would still die away under a held chord.
    bank.add ("Stab Pluck", pluck, "Poly,Unison", "Fat,Bright,Wide",
              "A wide unison pluck for dance-music chord stabs. Hit chords on the off-beat; the Length macro turns stabs into short pads.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 12).unison (2, 18, 70)
        .filter (filter::lowPass, 1500, 0.2, 50).filterEnv (50, 0.001, 0.25, 10, 0.2).amp (0.001, 0.45, 0, 0.25).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Length", { { "AmpDecay", 0.1 }, { "AmpSustain", 0.3 } })
        .macro (3, "Width", { { "UnisonSpread", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6.5);

    // The echo times 300 and 450 stand in a 2:3 ratio, so left and right repeats interlock and
    // meet again every 900. The Echo macro raises both sides equally to keep them balanced. Body
    // raises the mix towards the triangle, which fills in the hollow first oscillator.
    bank.add ("Double Pulse Pick", pluck, "Poly", "Hollow,Digital",
              "The double-pulse wave gives a hollow, nasal pluck. Play fast ostinatos.")
        .voicing (voices::poly8).osc (wave::doublePulse, wave::tri, 25).osc2 (1, 0)
        .filter (filter::lowPass, 2500, 0.2, 50).filterEnv (40, 0.001, 0.2, 0, 0.15).amp (0.001, 0.6, 0, 0.25).echo (12, 25, 300, 450)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
        .macro (3, "Body", { { "OscMix", 0.3 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-1);

    // Bells.
    bank.add ("Crystal Bell", bell, "Poly,Wavetable", "Glassy,Bright,Metallic",
              "Bright bell partials with a long ring and a touch of chorus. Play slow melodies and let the notes overlap.")
        .voicing (voices::poly16, 1).osc (wave::table, wave::tri, 30).osc2 (0, 0).wavetable (1, Wave::bellPartials, 180)
        .filter (filter::lowPass, 9000, 0.05, 50).amp (0.001, 3.0, 0, 2.0).chorus (25, 0.5, 0.8).reverb (1.2, 0.6, 0.25)
        .macro (1, "Partials", { { "Osc1WavetablePosition", -0.4 } }).macro (2, "Ring", { { "AmpDecay", 0.1 } })
        .macro (3, "Body", { { "OscMix", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // An octave plus 750 cents is a ratio of about 3.08. Ring modulation then gives a sum near
    // 4.08 and a difference near 2.08 times the note, neither a whole multiple, which is what
    // makes it clang. Ratio shifts both products at once, so small amounts change the character a
    // lot.
    bank.add ("Tubular Chime", bell, "Poly,Ring Mod", "Metallic,Bright",
              "An orchestral-chime colour from ring modulation at an inharmonic ratio. Strike single notes; velocity sets the strike.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 55).osc2 (1, 750).set ({ { "RingModulation", ring::half }, { "KbdVelToDrive", 40 } })
        .filter (filter::lowPass, 6000, 0.1, 50).amp (0.001, 4.0, 0, 2.5).reverb (1.3, 0.6, 0.25)
        .macro (1, "Clang", { { "OscMix", 0.3 } }).macro (2, "Ratio", { { "Osc2Detune", 0.05 } })
        .macro (3, "Ring", { { "AmpDecay", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-7.5);

    // The patch plays two octaves up and oscillator 2 one more, so middle C sounds near 1047 Hz
    // with a partial at about 2099 Hz. The high-pass at 500 is below both, and thins mainly the
    // lower keys. Low Cut stays small at 0.1 so it doesn't eat into the melody range.
    bank.add ("Music Box", bell, "Poly", "Glassy,Soft,Thin",
              "A tiny music-box comb: high, soft and short, with a small room. Play lullabies two octaves up.")
        .voicing (voices::poly16, 2).osc (wave::tri, wave::tri, 20).osc2 (1, 5)
        .filter (filter::highPass2, 500, 0.1, 50).amp (0.001, 1.5, 0, 0.8).reverb (0.7, 0.45, 0.2)
        .macro (1, "Comb", { { "OscMix", 0.3 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
        .macro (3, "Low Cut", { { "FilterFreq", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);

    // 1060 cents is a ratio of about 1.84, giving ring products near 2.84 and 0.84 times the note.
    // The lower one falls just under the played pitch and adds the gong's weight. Beat deepens the
    // LFO 2 wobble of the filter, which starts at a light 8, while Ratio retunes the partials
    // themselves.
    bank.add ("Gamelan Gong", bell, "Poly,Ring Mod", "Metallic,Warm,Dark",
              "A gong-like metallophone with beating partials. Play slow pentatonic figures in the middle register.")
        .voicing (voices::poly16).osc (wave::tri, wave::square, 50).osc2 (0, 1060).set ({ { "RingModulation", ring::full } })
        .filter (filter::lowPass, 2200, 0.15, 55).amp (0.001, 4.0, 0, 2.5).lfo (2, lfoWave::tri, 3.0)
        .set ({ { "LFOtoFilter", 8 }, { "LFOtoFilterSource", 100 } }).reverb (1.1, 0.55, 0.2)
        .macro (1, "Beat", { { "LFOtoFilter", 0.1 } }).macro (2, "Brightness", { { "FilterFreq", 0.25 } })
        .macro (3, "Ratio", { { "Osc2Detune", 0.04 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-8.5);

    // The patch is two octaves up and oscillator 2 another two, so middle C puts the square at
    // about 4186 Hz. Its third harmonic, near 12558 Hz, is already above the 12000 cutoff. Opening
    // the filter further would add little, so the Tone macro only closes it.
    bank.add ("Glocken Spark", bell, "Poly", "Bright,Glassy,Clean",
              "A glockenspiel-like ping, bright and short. Double melodies an octave up.")
        .voicing (voices::poly16, 2).osc (wave::tri, wave::square, 30).osc2 (2, 0)
        .filter (filter::lowPass, 12000, 0.05, 50).amp (0.001, 1.0, 0, 0.9).reverb (0.8, 0.45, 0.2)
        .macro (1, "Sparkle", { { "OscMix", 0.3 } }).macro (2, "Decay", { { "AmpDecay", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", -0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // LFO 1 moves the table by 15 around position 90, and source 0 is what ties the route to it.
    // This is the only bell with a sustain above 0: after a decay of 6.0 a held note goes on
    // quietly at 10, and the release of 4.0 ends it. Ring adds just 0.05 to a decay that is
    // already long.
    bank.add ("Temple Bowl", bell, "Poly,Wavetable", "Warm,Metallic,Moving",
              "A singing bowl: bell partials with a slow wobble from LFO 1 on the table. Strike one note and let it sing.")
        .voicing (voices::poly8, -1).osc (wave::table, wave::tri, 40).osc2 (0, 3).wavetable (1, Wave::bellPartials, 90)
        .lfo (1, lfoWave::tri, 2.2).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 15 } })
        .filter (filter::lowPass, 4000, 0.05, 50).amp (0.01, 6.0, 10, 4.0).reverb (1.4, 0.57, 0.3)
        .macro (1, "Wobble", { { "LFOToTable1Position", 0.15 } }).macro (2, "Partials", { { "Osc1WavetablePosition", 0.3 } })
        .macro (3, "Ring", { { "AmpDecay", 0.05 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-9);

    // Two octaves plus 386 cents, a pure major third, is a ratio of 5 (4 x 1.25). The ring
    // products fall at 4 and 6 times the note, all whole multiples, so this bell is clear where
    // Tubular Chime clangs; the Ratio macro moves it off that point. The auxiliary envelope works
    // on the oscillator mix, the same parameter Strike raises.
    bank.add ("FM Bell Tone", bell, "Poly,Ring Mod", "Digital,Bright,Metallic",
              "A digital bell with a bright strike that mellows as it decays. Play chords; velocity sets the strike.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 60).osc2 (2, 386).set ({ { "RingModulation", ring::half } })
        .set ({ { "AuxModDestination", aux::oscMix }, { "AuxModEnvelope", -50 }, { "AuxModEnvSource", 1 }, { "KbdVelToFilter", 50 } })
        .filterEnv (0, 0.001, 0.8, 0, 0.5).filter (filter::lowPass, 7000, 0.05, 50).amp (0.001, 3.0, 0, 1.5).reverb (1.0, 0.5, 0.2)
        .macro (1, "Strike", { { "OscMix", 0.25 } }).macro (2, "Ratio", { { "Osc2Detune", 0.05 } })
        .macro (3, "Decay", { { "AmpDecay", 0.08 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6);

    // An octave plus 315 cents, almost a minor third, is a ratio of 2.4, with ring products near
    // 3.4 and 1.4 times the note. A minor third is typical of tower bells, so keep the detune
    // close to it. Hum is negative because the low tone is oscillator 1, and a lower mix favours
    // it.
    bank.add ("Church Bells", bell, "Poly,Ring Mod", "Metallic,Dark,Wide",
              "Heavy tower bells with a low hum tone and a large hall. Play slow peals in the low and middle register.")
        .voicing (voices::poly16, -1).osc (wave::tri, wave::tri, 50).osc2 (1, 315).set ({ { "RingModulation", ring::half }, { "PanMode", 2 }, { "PanSpread", 50 } })
        .filter (filter::lowPass, 3500, 0.1, 55).amp (0.001, 6.0, 0, 4.0).reverb (1.7, 0.54, 0.35)
        .macro (1, "Hum", { { "OscMix", -0.3 } }).macro (2, "Ratio", { { "Osc2Detune", 0.05 } })
        .macro (3, "Tone", { { "FilterFreq", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-7.5);
}
}
