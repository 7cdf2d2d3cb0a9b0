// Prints the instrument's host parameters in host order, one tab-separated line each:
// host position, parameter index (819..822 for the macros), identifier, display name,
// short name, class, range minimum, range maximum, default in the parameter's own units,
// default text. Numbers in the C locale, shortest form.

#include "model/parameters/ChoiceParameters.h"
#include "model/parameters/CurvedParameters.h"
#include "model/parameters/LogParameters.h"
#include "model/parameters/MacroProcessorParameter.h"
#include "model/parameters/ParameterText.h"
#include "testkit/ParameterLayoutHost.h"
#include "model/parameterset/ParameterSet.h"
#include "tools/common/CommandLine.h"

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace ParamIndex = tessel::ParamIndex;
namespace ParameterSet = tessel::ParameterSet;
namespace ParameterText = tessel::ParameterText;

namespace
{

    // Gives the parameter's class without its namespaces. typeid on a reference to a polymorphic
    // object yields the dynamic type, so a derived parameter reports its own class and not the
    // base named in the signature.
    std::string className (const juce::AudioProcessorParameter& p)
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle (typeid (p).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled != nullptr ? demangled : typeid (p).name();
        // __cxa_demangle allocates its result with malloc and leaves it to the caller. The text
        // has been copied into name by now, and freeing null is harmless when demangling failed.
        std::free (demangled);

        // The last separator counts: "a::b::C" becomes "C", and a name without one is returned
        // whole.
        const auto separator = name.rfind ("::");
        return separator == std::string::npos ? name : name.substr (separator + 2);
    }

    // The default in the units the parameter's texts use (dB, Hz, bpm, semitones, an
    // index) before display rounding; the framework value where the range is linear.
    float defaultInOwnUnits (const juce::RangedAudioParameter& p)
    {
        // The default is held as a position 0..1, and each class tried below maps it through its
        // own curve.
        const float normalised = p.getDefaultValue();

        if (auto* l = dynamic_cast<const LogFloatParameter*> (&p))
            return l->curveValue (normalised);
        if (auto* m = dynamic_cast<const ModalFloatParameter*> (&p))
            return m->convertToPlain (normalised);
        if (auto* s = dynamic_cast<const PolyFloatParameter*> (&p))
            return s->spline (normalised);

        return p.convertFrom0to1 (normalised);
    }

    // Six significant digits with trailing zeros dropped: 16000 gives "16000", and a float 0.1
    // widened to double still gives "0.1". Adding 0.0 turns a negative zero into a plain one, so
    // "-0" never appears.
    std::string number (double v)
    {
        char buffer[64];
        ParameterText::formatC (buffer, sizeof buffer, "%g", v + 0.0);
        return buffer;
    }
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: zen-params   prints the host parameters, one tab-separated line each\n";
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    if (argc > 1)
        return tessel::commandline::refuse ("zen-params", std::string ("takes no arguments, not \"") + argv[1] + "\"", usage);

    // Declared before the host, so the framework is up before the parameters are built and is shut
    // down only after they are gone.
    juce::ScopedJuceInitialiser_GUI framework;
    tessel::ParameterLayoutHost host;

    const auto& parameters = host.getParameters();
    for (int position = 0; position < parameters.size(); ++position)
    {
        // The identifier and range used below exist only from RangedAudioParameter up; anything
        // else ends the run with status 1, after the lines already printed.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[position]);
        if (p == nullptr)
            return 1;

        // Stays -1 for a parameter that is neither a ZentrovaParameter nor matched by a macro
        // identifier.
        int index = -1;
        std::string displayName, shortName;

        if (auto* z = dynamic_cast<ZentrovaParameter*> (p))
        {
            // One buffer serves both names, so the display name is copied out before the short
            // name overwrites it.
            char buffer[ZentrovaParameter::displayNameSize] {};
            index = z->getIndex();
            z->getDisplayName (buffer, sizeof buffer);
            displayName = buffer;
            z->getShortName (buffer, sizeof buffer);
            shortName = buffer;
        }
        else
        {
            // Macros carry no index of their own here; it follows from the identifier's place in
            // the list, the third one giving Macro1 + 2.
            for (int i = 0; i < ParameterSet::numMacros; ++i)
                if (p->getParameterID() == ParameterSet::macroIdentifiers[i])
                    index = ParamIndex::Macro1 + i;
            displayName = shortName = p->getName (1024).toStdString();
        }

        const auto& range = p->getNormalisableRange();
        // The temporary strings behind these c_str() pointers live until the whole printf
        // statement ends. Minimum and maximum come straight from the framework's range, while the
        // default goes through the parameter's own curve.
        std::printf ("%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n",
                     position, index, p->getParameterID().toRawUTF8(), displayName.c_str(), shortName.c_str(),
                     className (*p).c_str(), number (range.start).c_str(), number (range.end).c_str(),
                     number (defaultInOwnUnits (*p)).c_str(),
                     p->getText (p->getDefaultValue(), 0).toRawUTF8());
    }

    return 0;
}
