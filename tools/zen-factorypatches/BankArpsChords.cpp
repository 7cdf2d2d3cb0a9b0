// Arpeggios and sequences, chord-memory patches (one key plays a stored chord, Classic
// or Stacked) and percussion built from noise, pitch envelopes and ring modulation.

#include "tools/zen-factorypatches/FactoryBank.h"

namespace tessel::factory
{
// Each statement adds one patch to the bank and chains its settings, ending with a volume trim
// that is never above 0. Builder calls and set() take plain values such as 2500 or -50, while
// macro amounts are signed fractions, with 1.0 carrying a table position from one end to the
// other. Every patch fills macros 1 to 4, and a macro acts from the value set in the chain, so
// changing a base value also changes how far its macro can usefully move. Parameter names are
// plain strings and must be spelled exactly.
void addArpsChordsAndPercussion (Bank& bank)
{
    using namespace category;

    // Arpeggios: hold a chord and the arpeggiator plays it at the patch's tempo.
    bank.add ("Crystal Arp", arp, "Poly,Arpeggio,Tempo Sync", "Bright,Glassy",
              "A bright pluck arpeggiated upward over two octaves in sixteenths. Hold a chord; the Rate macro switches to eighths.")
        .voicing (voices::poly8).osc (wave::pulse, wave::tri, 30).osc2 (1, 0).set ({ { "PulseWidth1", 70 } }).tempo (124)
        .arpeggio (arpMode::up, 16, 50, 1).filter (filter::lowPass, 2500, 0.25, 55).filterEnv (40, 0.001, 0.2, 0, 0.15)
        .amp (0.001, 0.3, 0, 0.2).echo (22, 40, 363, 242).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Gate", { { "GateTime", 0.4 } })
        .macro (3, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-2);

    // At 122 BPM a sixteenth lasts 60000 / 122 / 4 = 123 ms, and the filter envelope decays in
    // 0.12 s to a sustain of 5, so each step closes almost fully before the next one opens it. A
    // faster tempo would cut that sweep short.
    bank.add ("Bass Arp Driver", arp, "Mono,Arpeggio,Tempo Sync", "Dark,Punchy,Analog",
              "A mono bass arpeggio that plays the held keys up and down in sixteenths. Hold two or three low notes to drive a track.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::square, 40).osc2 (-1, 0).tempo (122)
        .arpeggio (arpMode::upDown, 16, 60, 0).filter (filter::lowPass, 500, 0.35, 60).filterEnv (50, 0.001, 0.12, 5, 0.05)
        .amp (0.001, 0.3, 60, 0.05)
        .macro (1, "Cutoff", { { "FilterFreq", 0.3 } }).macro (2, "Gate", { { "GateTime", 0.35 } })
        .macro (3, "Resonance", { { "FilterQ", 0.3 } }).macro (4, "Snap", { { "EnvToFilter", 0.2 } })
        .volume (-4.5);

    // The echo times follow from the tempo: at 100 BPM a quarter is 600 ms and a dotted eighth 450
    // ms. They are fixed numbers, so recompute them when tempo changes. The 0.4 s release outlasts
    // the 150 ms step, which makes neighbouring drops overlap and is why the patch needs several
    // voices.
    bank.add ("Random Droplets", arp, "Poly,Arpeggio,Tempo Sync", "Glassy,Soft,Moving",
              "Soft sine drops played in random order across three octaves, with echoes. Hold a chord and let it rain.")
        .voicing (voices::poly8, 1).osc (wave::tri, wave::tri, 20).osc2 (2, 0).tempo (100)
        .arpeggio (arpMode::random, 16, 40, 2).filter (filter::lowPass, 6000, 0.0, 55).amp (0.001, 0.4, 0, 0.4)
        .echo (30, 50, 450, 600).reverb (1.3, 0.58, 0.3)
        .macro (1, "Sparkle", { { "OscMix", 0.3 } }).macro (2, "Gate", { { "GateTime", 0.4 } })
        .macro (3, "Echo", { { "DelayFeedbackLeft", 0.2 }, { "DelayFeedbackRight", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Echo times again match the tempo: 60000 / 138 = 435 ms for a quarter and 326 ms for a dotted
    // eighth. Unison and the 10-cent offset of the second saw both thicken the sound; the Width
    // macro changes only the unison spread.
    bank.add ("Trance Gate Arp", arp, "Poly,Arpeggio,Unison", "Bright,Wide,Fat",
              "A wide unison saw arpeggio for trance builds. Hold a chord; the Filter macro opens it over the build.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 10).unison (2, 15, 80).tempo (138)
        .arpeggio (arpMode::up, 16, 55, 1).filter (filter::lowPass, 1400, 0.3, 55).filterEnv (35, 0.001, 0.15, 10, 0.1)
        .amp (0.001, 0.25, 30, 0.1).echo (20, 35, 326, 435).reverb (1.0, 0.5, 0.2)
        .macro (1, "Filter", { { "FilterFreq", 0.3 } }).macro (2, "Gate", { { "GateTime", 0.35 } })
        .macro (3, "Width", { { "UnisonSpread", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-7);

    // An eighth at 96 BPM lasts 312 ms, so the 0.3 s filter decay fills about one step. The second
    // oscillator is tuned an octave up, which is why raising OscMix works as an octave layer.
    bank.add ("Down Stairs", arp, "Poly,Arpeggio", "Warm,Round",
              "A mellow square arpeggio walking down through the chord in eighths. Hold a chord in the middle register.")
        .voicing (voices::poly8).osc (wave::square, wave::tri, 40).osc2 (1, 0).tempo (96)
        .arpeggio (arpMode::down, 8, 70, 1).filter (filter::lowPass2, 1500, 0.1, 50).filterEnv (25, 0.001, 0.3, 20, 0.2)
        .amp (0.002, 0.5, 40, 0.3).reverb (0.9, 0.5, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Gate", { { "GateTime", 0.25 } })
        .macro (3, "Octave Layer", { { "OscMix", 0.3 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-4.5);

    // Two synced LFOs share the work. LFO 1 steps through the drawn table once per whole note, 2 s
    // at 120 BPM, and moves the pitch; LFO 2 runs in sixteenths, 125 ms each, and accents the
    // filter. The source values route them: 0 takes LFO 1 and 100 takes LFO 2. LFOtoFilter is
    // already negative at -50, so the Accent macro needs a negative amount to deepen it.
    bank.add ("Step Sequence Bass", arp, "Mono,Tempo Sync", "Dark,Moving,Analog",
              "A held bass note turned into a melodic sequence by a stepped LFO table on pitch. Hold one key; the Pattern macro picks the second sequence.")
        .voicing (voices::mono, -1).osc (wave::saw, wave::square, 40).osc2 (-1, 0).tempo (120)
        .lfo (1, lfoWave::table, 1, true).lfoTable (1, Line::steps, 0).set ({ { "LFOtoPitch", 7 }, { "LFOtoPitchSource", 0 }, { "LFO1Retrigger", 1 } })
        .lfo (2, lfoWave::saw, 16, true).set ({ { "LFOtoFilter", -50 }, { "LFOtoFilterSource", 100 } })
        .filter (filter::lowPass, 900, 0.35, 60).amp (0.002, 0.5, 100, 0.1)
        .macro (1, "Pattern", { { "LFO1TablePosition", 1.0 } }).macro (2, "Cutoff", { { "FilterFreq", 0.25 } })
        .macro (3, "Accent", { { "LFOtoFilter", -0.15 } }).macro (4, "Resonance", { { "FilterQ", 0.3 } })
        .volume (-10.5);

    // ArpeggioOrder is what makes the arpeggio follow the order of key presses; the mode stays at
    // up, so without that setting this would be an ordinary rising arpeggio. At 110 BPM the echoes
    // are a dotted eighth, 409 ms, and a quarter, 545 ms.
    bank.add ("Order of Play", arp, "Poly,Arpeggio", "Bright,Clean",
              "An arpeggio in the order you press the keys, not by pitch. Press the notes of a chord in any order to write a pattern.")
        .voicing (voices::poly8).osc (wave::tri, wave::saw, 30).osc2 (0, 5).tempo (110).set ({ { "ArpeggioOrder", 1 } })
        .arpeggio (arpMode::up, 16, 50, 0).filter (filter::lowPass, 3000, 0.2, 55).filterEnv (30, 0.001, 0.2, 0, 0.1)
        .amp (0.001, 0.3, 0, 0.2).echo (18, 35, 409, 545).reverb (0.7, 0.4, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Gate", { { "GateTime", 0.4 } })
        .macro (3, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-0.5);

    // LFO 1 has no sync argument here, unlike the tempo-locked LFOs of other patches, so the sweep
    // drifts against the sixteenths and successive notes catch different table positions. Mind the
    // capital T in LFOToTable1Source, which LFOtoFilter does not have. The echoes are a dotted
    // eighth, 381 ms, and an eighth, 254 ms, at 118 BPM.
    bank.add ("Wavetable Cascade", arp, "Poly,Arpeggio,Wavetable", "Digital,Moving",
              "An arpeggio whose notes step through the harmonic wavetable as LFO 1 sweeps. Hold a chord and listen to the colour change.")
        .voicing (voices::poly8).osc (wave::table, wave::tri, 20).osc2 (1, 0).wavetable (1, Wave::harmonicSweep, 90).tempo (118)
        .lfo (1, lfoWave::tri, 0.25).set ({ { "LFOToTable1Source", 0 }, { "LFOToTable1Position", 55 } })
        .arpeggio (arpMode::upDown, 16, 50, 1).filter (filter::lowPass, 6000, 0.1, 55).amp (0.001, 0.3, 20, 0.15).echo (18, 35, 381, 254)
        .macro (1, "Harmonics", { { "Osc1WavetablePosition", 0.4 } }).macro (2, "Sweep", { { "LFOToTable1Position", 0.2 } })
        .macro (3, "Gate", { { "GateTime", 0.4 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (0);

    // The octave jumps come from the arpeggio settings, ArpeggioOctM1 and the octave argument, not
    // from the oscillators, which are both at the same pitch. That is why a single held note
    // already gives a pattern. Echo times are a dotted eighth, 352 ms, and an eighth, 234 ms, at
    // 128 BPM.
    bank.add ("Octave Pulse Arp", arp, "Mono,Arpeggio", "Thin,Bright",
              "A mono pulse arpeggio jumping down and up an octave. Hold one note for an octave pulse, or a chord for a pattern.")
        .voicing (voices::mono).osc (wave::pulse, wave::pulse, 30).osc2 (0, 0).set ({ { "PulseWidth1", 80 }, { "ArpeggioOctM1", 1 } }).tempo (128)
        .arpeggio (arpMode::up, 8, 45, 1).filter (filter::lowPass, 3500, 0.3, 55).filterEnv (30, 0.001, 0.1, 10, 0.05)
        .amp (0.001, 0.2, 50, 0.05).echo (20, 40, 352, 234)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Gate", { { "GateTime", 0.4 } })
        .macro (3, "Width", { { "PulseWidth1", -0.3 } }).macro (4, "Echo", { { "DelayMixLeft", 0.25 }, { "DelayMixRight", 0.25 } })
        .volume (-4.5);

    // 386 cents is close to a pure major third, 5/4, and with the octave the second oscillator
    // sits at 2.5 times the first. Ring modulation of those fundamentals gives their difference
    // and sum, 1.5 and 3.5 times, hence the bell colour. Decay and release outlast the 286 ms
    // step, so the bells ring over each other.
    bank.add ("Bell Sequencer", arp, "Poly,Arpeggio,Ring Mod", "Metallic,Bright",
              "Ring-modulated bells arpeggiated upward. Hold sparse chords; the Metal macro makes them clang.")
        .voicing (voices::poly8).osc (wave::tri, wave::tri, 55).osc2 (1, 386).set ({ { "RingModulation", ring::half } }).tempo (105)
        .arpeggio (arpMode::up, 8, 60, 2).filter (filter::lowPass, 7000, 0.05, 50).amp (0.001, 0.8, 0, 0.6).reverb (1.1, 0.55, 0.25)
        .macro (1, "Metal", { { "OscMix", 0.3 } }).macro (2, "Gate", { { "GateTime", 0.3 } })
        .macro (3, "Decay", { { "AmpDecay", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (0);

    // The amplitude envelope sustains at 95, so the chopping comes from the LFO moving a low
    // cutoff of 700. The table starts at its far end, 255, so the Pattern macro runs by -1.0, the
    // opposite of the patches that start at 0. Gate Depth is negative as well, because the depth
    // already starts at 100.
    bank.add ("Gated Chord Sequence", arp, "Poly,Tempo Sync", "Bright,Moving,Wide",
              "Held chords chopped by the broken gate pattern of a drawn LFO table. Hold a chord per bar.")
        .voicing (voices::poly8).osc (wave::saw, wave::saw, 50).osc2 (0, 8).tempo (126)
        .lfo (1, lfoWave::table, 1, true).lfoTable (1, Line::gate, 255).set ({ { "LFOtoFilter", 100 }, { "LFOtoFilterSource", 0 } })
        .filter (filter::lowPass, 700, 0.2, 55).amp (0.005, 1.0, 95, 0.3).chorus (30, 0.3, 1.2).reverb (0.8, 0.45, 0.15)
        .macro (1, "Pattern", { { "LFO1TablePosition", -1.0 } }).macro (2, "Gate Depth", { { "LFOtoFilter", -0.2 } })
        .macro (3, "Brightness", { { "FilterFreq", 0.25 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-14);

    // One table cycle lasts a whole note, 2.4 s at 100 BPM. Amplitude sustain is 100, so a held
    // note keeps sounding and the bounce is heard through the cutoff, which starts low at 500 to
    // leave the LFO room to open it. LFO1Retrigger is set here as in the step sequence, but not in
    // the gated chord.
    bank.add ("Bouncing Ball", arp, "Mono,Tempo Sync", "Round,Moving",
              "A held note that bounces: a drawn bounce shape on the filter and level, retriggered each bar. Hold a note and listen.")
        .voicing (voices::mono).osc (wave::tri, wave::square, 30).osc2 (1, 0).tempo (100)
        .lfo (1, lfoWave::table, 1, true).lfoTable (1, Line::bounce, 0).set ({ { "LFOtoFilter", 90 }, { "LFOtoFilterSource", 0 }, { "LFO1Retrigger", 1 } })
        .filter (filter::lowPass, 500, 0.3, 55).amp (0.002, 0.5, 100, 0.2).reverb (0.7, 0.4, 0.15)
        .macro (1, "Bounce Shape", { { "LFO1TablePosition", 1.0 } }).macro (2, "Depth", { { "LFOtoFilter", 0.1 } })
        .macro (3, "Brightness", { { "FilterFreq", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-11);

    // Chords: chord memory plays a stored chord from each key.
    bank.add ("Minor Ninth Stack", chord, "Poly,Chord", "Warm,Soft",
              "One key plays a minor ninth chord; Stacked mode lets up to four chords ring together. Play one-finger chord progressions.")
        .voicing (voices::poly16).osc (wave::saw, wave::tri, 40).osc2 (0, 6).chordMemory ({ 0, 3, 7, 10, 14 }, true)
        .filter (filter::lowPass, 1400, 0.15, 45).filterEnv (25, 0.01, 0.6, 40, 0.4).amp (0.01, 1.0, 80, 0.6)
        .chorus (40, 0.35, 1.4).reverb (1.0, 0.5, 0.2)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Attack", { { "AmpAttack", 0.1 } })
        .macro (3, "Chorus", { { "ChorusLevel", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-8.5);

    // chordMemory lists semitones above the played key, starting with 0 for the key itself: 0, 3,
    // 7, 10 is root, minor third, fifth and minor seventh. The flag after the list is true for
    // Stacked and false for Classic. Sustain is only 30, so chords read as stabs until the Length
    // macro raises it towards 70.
    bank.add ("House Organ Chord", chord, "Poly,Chord", "Bright,Punchy",
              "The classic dance-floor organ chord on one key: a minor seventh stab. Play rhythmic one-finger riffs on the off-beats.")
        .voicing (voices::poly16).osc (wave::organ, wave::square, 30).osc2 (1, 0).chordMemory ({ 0, 3, 7, 10 }, false)
        .filter (filter::lowPass, 3500, 0.1, 50).amp (0.002, 0.35, 30, 0.12).reverb (0.6, 0.4, 0.12)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Length", { { "AmpSustain", 0.4 } })
        .macro (3, "Body", { { "OscMix", 0.3 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-6.5);

    // 0, 4, 7, 11 is a major seventh chord. The second oscillator is two octaves up, so the Bell
    // macro brings in a high partial just by raising OscMix. The long 2 s decay to a sustain of 30
    // gives the piano-like fade.
    bank.add ("Major Seven Keys", chord, "Poly,Chord", "Soft,Warm",
              "A soft electric-piano chord: each key plays a major seventh. Play slow one-finger progressions.")
        .voicing (voices::poly16).osc (wave::tri, wave::tri, 30).osc2 (2, 0).chordMemory ({ 0, 4, 7, 11 }, false)
        .filter (filter::lowPass2, 2500, 0.05, 45).amp (0.002, 2.0, 30, 0.5).chorus (45, 0.5, 1.2).reverb (0.9, 0.45, 0.18)
        .macro (1, "Bell", { { "OscMix", 0.3 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-8);

    // The chord has no third, only root, fifth and octave, which keeps it clear under heavy drive.
    // The last filter argument, 85, is the highest drive used here, so the Drive macro adds just
    // 0.12, while the kick starts at 70 and can add 0.25. Palm Mute lowers the sustain from 90
    // towards 30.
    bank.add ("Power Fifths", chord, "Poly,Chord", "Gritty,Aggressive",
              "Root, fifth and octave from one key, driven hard like a guitar power chord. Play riffs with one finger.")
        .voicing (voices::poly16, -1).osc (wave::saw, wave::gritty, 50).osc2 (0, 8).chordMemory ({ 0, 7, 12 }, false)
        .filter (filter::lowPass, 2000, 0.2, 85).filterEnv (25, 0.001, 0.3, 50, 0.2).amp (0.002, 0.6, 90, 0.2)
        .macro (1, "Drive", { { "FilterDrive", 0.12 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Palm Mute", { { "AmpSustain", -0.6 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-15);

    // The stored shape is a plain major triad; ChordKey is what fits it to the scale. On D the raw
    // shape 0, 4, 7 would give D, F sharp and A, and F sharp lies outside C major. Without that
    // setting each key would play a strict major chord.
    bank.add ("Scale Fitted Triads", chord, "Poly,Chord", "Bright,Clean",
              "A major triad on every key, fitted into C major so each chord stays in the key. Play any white-key melody and get diatonic chords.")
        .voicing (voices::poly16).osc (wave::saw, wave::pulse, 40).osc2 (0, 5).chordMemory ({ 0, 4, 7 }, false).set ({ { "ChordKey", 1 } })
        .filter (filter::lowPass, 2200, 0.15, 45).filterEnv (25, 0.001, 0.4, 30, 0.3).amp (0.003, 0.8, 70, 0.4).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Length", { { "AmpSustain", 0.25 } })
        .macro (3, "Pluck", { { "EnvToFilter", 0.2 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-11);

    // Sustain is 0 and the decay 0.35 s, so holding the key does not lengthen the stab and the
    // echo carries the rest. The synced lengths 6 and 9 and the times 400 and 600 have the same
    // 2:3 ratio; keep both pairs in step. Feedback starts at 65, and the macro takes it to about
    // 80, still below the point where repeats stop fading.
    bank.add ("Dub Chord Echo", chord, "Poly,Chord,Tempo Sync", "Dark,Wide",
              "A short minor chord stab thrown into a long, filtered echo. Tap one chord per bar and let the echoes answer.")
        .voicing (voices::poly16).osc (wave::saw, wave::square, 40).osc2 (0, 7).chordMemory ({ 0, 3, 7 }, true)
        .filter (filter::lowPass, 1600, 0.35, 65).amp (0.002, 0.35, 0, 0.15)
        .set ({ { "DelaySync", 1 }, { "DelayLengthLeftSync", 6 }, { "DelayLengthRightSync", 9 }, { "DelayLowpass", 3.0 } })
        .echo (40, 65, 400, 600).reverb (1.0, 0.5, 0.15)
        .macro (1, "Echo Feedback", { { "DelayFeedbackLeft", 0.15 }, { "DelayFeedbackRight", 0.15 } }).macro (2, "Centre", { { "FilterFreq", 0.2 } })
        .macro (3, "Length", { { "AmpDecay", 0.1 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-6.5);

    // 0, 5, 7, 14 has a fourth and a ninth but no third, so the chord is neither major nor minor.
    // The attack starts slow at 0.7 s, so the Attack macro is negative and shortens it, the
    // reverse of the minor ninth patch, which starts at 0.01 s.
    bank.add ("Suspended Pad Chord", chord, "Poly,Chord", "Airy,Wide,Soft",
              "A suspended chord pad from a single key, with slow attack and a big space. Hold one note per bar for an ambient bed.")
        .voicing (voices::poly16).osc (wave::saw, wave::tri, 45).osc2 (1, 7).chordMemory ({ 0, 5, 7, 14 }, true).unison (2, 12, 70)
        .filter (filter::lowPass2, 2000, 0.05, 45).amp (0.7, 1.5, 95, 1.5).chorus (40, 0.3, 1.6).reverb (1.5, 0.56, 0.35)
        .macro (1, "Brightness", { { "FilterFreq", 0.2 } }).macro (2, "Attack", { { "AmpAttack", -0.05 } })
        .macro (3, "Width", { { "UnisonSpread", 0.15 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-12.9);

    // The dominant seventh leaves out the fifth: 0, 4, 10 is root, major third and minor seventh,
    // and 16 repeats the third an octave higher. The swell comes from the filter envelope, whose
    // 0.03 s attack is slower than the 0.01 s amplitude attack; the Swell macro lengthens it.
    bank.add ("Brass Chord Hits", chord, "Poly,Chord", "Bright,Fat,Punchy",
              "A brass section chord on one key, a dominant seventh with a punchy swell. Play one-finger horn hits.")
        .voicing (voices::poly16).osc (wave::saw, wave::saw, 50).osc2 (0, 7).chordMemory ({ 0, 4, 10, 16 }, false)
        .filter (filter::lowPass, 900, 0.15, 50).filterEnv (50, 0.03, 0.35, 35, 0.2).amp (0.01, 0.5, 80, 0.2).reverb (0.8, 0.45, 0.15)
        .macro (1, "Brightness", { { "FilterFreq", 0.25 } }).macro (2, "Swell", { { "FilterAttack", 0.1 } })
        .macro (3, "Punch", { { "EnvToFilter", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-12);

    // Each note is five semitones above the last: 0, 5, 10, 15. The table position starts at 150,
    // well into the table, so the Colour macro moves back by 0.4, whereas the arpeggio patch that
    // starts at 90 moves forward.
    bank.add ("Quartal Stack", chord, "Poly,Chord", "Hollow,Glassy",
              "Stacked fourths from one key, open and modern. Play slow one-finger lines; chords overlap in Stacked mode.")
        .voicing (voices::poly16).osc (wave::table, wave::tri, 30).osc2 (1, 0).wavetable (1, Wave::hollow, 150).chordMemory ({ 0, 5, 10, 15 }, true)
        .filter (filter::lowPass, 4000, 0.05, 45).amp (0.01, 2.0, 40, 1.0).reverb (1.2, 0.55, 0.25)
        .macro (1, "Colour", { { "Osc1WavetablePosition", -0.4 } }).macro (2, "Brightness", { { "FilterFreq", 0.2 } })
        .macro (3, "Sustain", { { "AmpSustain", 0.4 } }).macro (4, "Space", { { "ReverbMix", 0.3 } })
        .volume (-10);

    // Percussion.
    bank.add ("Analog Kick", percussion, "Mono", "Punchy,Round,Dark",
              "A sine kick with a fast pitch drop. Play C1 to C2 for different tunings; the Punch macro lengthens the drop.")
        .voicing (voices::mono, -1).osc (wave::tri, wave::tri, 0).filter (filter::lowPass, 600, 0.0, 70)
        .set ({ { "FiltEnvToPitch", 7 }, { "PitchEnvSource", 1 } }).filterEnv (0, 0.001, 0.06, 0, 0.05).amp (0.001, 0.35, 0, 0.2)
        .macro (1, "Punch", { { "FilterDecay", 0.1 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Click", { { "FilterFreq", 0.3 } }).macro (4, "Drive", { { "FilterDrive", 0.25 } })
        .volume (0);

    // The filter envelope has amount 0, so it leaves the cutoff alone and serves only as the pitch
    // envelope through FiltEnvToPitch and PitchEnvSource, as in the kick and the tom. Its 0.05 s
    // decay sets how long the drop lasts, while the amplitude decay of 0.22 s lets tone and noise
    // ring on after it.
    bank.add ("Noise Snare", percussion, "Poly,Noise", "Noisy,Bright,Punchy",
              "A snare from a short tone and a burst of white noise. Play it on two and four; Snappy adds more noise.")
        .voicing (voices::poly4).osc (wave::tri, wave::tri, 0).noise (60)
        .set ({ { "FiltEnvToPitch", 3 }, { "PitchEnvSource", 1 } }).filterEnv (0, 0.001, 0.05, 0, 0.05)
        .filter (filter::highPass2, 300, 0.1, 60).amp (0.001, 0.22, 0, 0.15).reverb (0.6, 0.4, 0.15)
        .macro (1, "Snappy", { { "NoiseMix", 0.25 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Tone", { { "FilterFreq", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // The two squares are 1130 cents apart, just short of an octave, so ring modulation gives
    // partials that do not line up as harmonics. The Metal macro lowers NoiseMix, uncovering those
    // squares instead of adding anything. VelocityDriveAmount lets harder hits sound brighter or
    // rougher as well as louder.
    bank.add ("Closed Hat", percussion, "Poly,Noise", "Noisy,Bright,Thin",
              "A tight closed hi-hat from high-passed noise. Play sixteenths with varied velocity.")
        .voicing (voices::poly4).osc (wave::square, wave::square, 50).osc2 (0, 1130).set ({ { "RingModulation", ring::full } }).noise (75)
        .filter (filter::highPass, 5000, 0.1, 75).set ({ { "VelocityDriveAmount", 40 } }).amp (0.001, 0.12, 0, 0.06)
        .macro (1, "Length", { { "AmpDecay", 0.15 } }).macro (2, "Tone", { { "FilterFreq", -0.1 } })
        .macro (3, "Metal", { { "NoiseMix", -0.3 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Built on the same oscillators as the closed hat, so the two sound like one instrument: the
    // main difference is the amplitude decay, 0.45 s against 0.12 s, with less noise and a higher
    // cutoff. Change the interval or ring setting in both together.
    bank.add ("Open Hat", percussion, "Poly,Noise", "Noisy,Bright,Metallic",
              "An open hi-hat: ring-modulated squares and noise with a longer decay. Play it on the off-beats.")
        .voicing (voices::poly4).osc (wave::square, wave::square, 50).osc2 (0, 1130).set ({ { "RingModulation", ring::full } }).noise (60)
        .filter (filter::highPass, 6000, 0.15, 60).amp (0.001, 0.45, 0, 0.3)
        .macro (1, "Length", { { "AmpDecay", 0.1 } }).macro (2, "Tone", { { "FilterFreq", -0.1 } })
        .macro (3, "Metal", { { "NoiseMix", -0.3 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // The pitch falls for 0.15 s, against 0.06 s in the kick, so the drop is heard as a glide and
    // not as a click. The Drop macro changes its depth through FiltEnvToPitch, whereas the kick's
    // Punch macro changes its time through FilterDecay.
    bank.add ("Tom Drop", percussion, "Poly", "Round,Punchy,Warm",
              "A tuned tom with a falling pitch. Play fills across an octave.")
        .voicing (voices::poly8).osc (wave::tri, wave::tri, 0).noise (10).set ({ { "FiltEnvToPitch", 4 }, { "PitchEnvSource", 1 } })
        .filterEnv (0, 0.001, 0.15, 0, 0.1).filter (filter::lowPass, 2500, 0.1, 60).amp (0.001, 0.5, 0, 0.3).reverb (0.6, 0.4, 0.15)
        .macro (1, "Drop", { { "FiltEnvToPitch", 0.15 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Skin", { { "NoiseMix", 0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (0);

    // Noise is at 100, so the oscillators hardly matter and the band-pass alone gives the clap its
    // pitch. The smear depends on Triggering and EnvRepeatRate working together: the envelope
    // restarts during the hit. Lowering FilterQ widens the band, which is why the Width macro is
    // negative.
    bank.add ("Hand Clap", percussion, "Poly,Noise", "Noisy,Punchy",
              "A clap from band-passed noise with repeated envelope triggers for the smear. Play on the backbeat.")
        .voicing (voices::poly4).osc (wave::tri, wave::tri, 0).noise (100).filter (filter::bandPass, 1200, 0.3, 65)
        .set ({ { "Triggering", 2 }, { "Tempo", 120 } }).position ("EnvRepeatRate", 1.0).amp (0.001, 0.18, 0, 0.15).reverb (0.7, 0.4, 0.2)
        .macro (1, "Tone", { { "FilterFreq", 0.15 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Width", { { "FilterQ", -0.2 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-2);

    // 840 cents is 8.4 semitones, a frequency ratio of about 1.62, which falls between the keys
    // and so sounds metallic and not like a chord. An equal mix of 50 keeps both tones audible.
    // The Interval macro shifts this detune, so small amounts already change the character.
    bank.add ("Cowbell", percussion, "Poly", "Metallic,Bright,Punchy",
              "Two square waves at an odd interval through a band-pass, the dance-floor cowbell. Play syncopated patterns.")
        .voicing (voices::poly4, 1).osc (wave::square, wave::square, 50).osc2 (0, 840)
        .filter (filter::bandPass, 1000, 0.35, 60).amp (0.001, 0.3, 0, 0.15)
        .macro (1, "Tone", { { "FilterFreq", 0.15 } }).macro (2, "Length", { { "AmpDecay", 0.1 } })
        .macro (3, "Interval", { { "Osc2Detune", 0.04 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-2);

    // The amplitude envelope sustains at 100, so the noise runs as long as the key is held and LFO
    // 1 shapes it by moving the high-pass cutoff. One cycle is a sixteenth, 134 ms at 112 BPM. The
    // depth starts at -100, so the positive Shake amount makes the movement shallower, and the
    // Rate macro leaves the sixteenth grid for other divisions.
    bank.add ("Shaker Loop", percussion, "Poly,Noise,Tempo Sync", "Noisy,Soft,Moving",
              "Held keys shake in sixteenths: noise chopped by a synced LFO. Hold a key for a steady shaker.")
        .voicing (voices::poly4, 1).osc (wave::tri, wave::tri, 0).noise (100).tempo (112)
        .filter (filter::highPass2, 4000, 0.1, 55).lfo (1, lfoWave::saw, 16, true).set ({ { "LFOtoFilter", -100 }, { "LFOtoFilterSource", 0 } })
        .amp (0.001, 0.5, 100, 0.1)
        .macro (1, "Brightness", { { "FilterFreq", 0.1 } }).macro (2, "Shake", { { "LFOtoFilter", 0.15 } })
        .macro (3, "Rate", { { "LFO1Rate", 0.1 } }).macro (4, "Room", { { "ReverbMix", 0.3 } })
        .volume (-4);
}
}
