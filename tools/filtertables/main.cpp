// Completes the dual filter's two 256-entry tables from their anchor rows (every
// sixteenth entry and the last) and prints the result as the C++ source of
// engine/filter/FilterTables.cpp.
//
// Between the anchors the tables follow a monotone cubic (piecewise cubic Hermite with
// Fritsch-Carlson slopes) through the logarithms of the anchor values, so each table
// rises smoothly, never overshoots an anchor and passes through every anchor exactly.
//
//   filtertables > engine/filter/FilterTables.cpp

#include "tools/common/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace
{
    struct Anchor
    {
        int index;
        double value;
    };

    const std::vector<Anchor> dampingAnchors {
        { 0, 0.00189 }, { 16, 0.00329 }, { 32, 0.0057 }, { 48, 0.00989 }, { 64, 0.01712 },
        { 80, 0.02957 }, { 96, 0.05084 }, { 112, 0.08685 }, { 128, 0.14663 }, { 144, 0.24327 },
        { 160, 0.39326 }, { 176, 0.61471 }, { 192, 0.92189 }, { 208, 1.32213 }, { 224, 1.81471 },
        { 240, 2.39154 }, { 255, 3.0 },
    };

    const std::vector<Anchor> cutoffAnchors {
        { 0, 17.125 }, { 16, 30.846 }, { 32, 55.715 }, { 48, 99.319 }, { 64, 174.974 },
        { 80, 304.859 }, { 96, 524.21 }, { 112, 884.673 }, { 128, 1454.2 }, { 144, 2308.9 },
        { 160, 3509.4 }, { 176, 5088.4 }, { 192, 7033.4 }, { 208, 9306.4 }, { 224, 11845.0 },
        { 240, 14593.0 }, { 255, 17318.0 },
    };

    // Slope at an end point: the three-point estimate, kept in the direction of the end
    // interval and limited so the end interval cannot overshoot.
    double endSlope (double h0, double h1, double d0, double d1)
    {
        double m = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if ((m > 0) != (d0 > 0))
            m = 0.0;
        else if ((d0 > 0) != (d1 > 0) && std::abs (m) > std::abs (3.0 * d0))
            m = 3.0 * d0;
        return m;
    }

    std::vector<double> complete (const std::vector<Anchor>& anchors)
    {
        const size_t n = anchors.size();
        std::vector<double> x (n), y (n), h (n - 1), d (n - 1), m (n);
        for (size_t k = 0; k < n; ++k)
        {
            x[k] = anchors[k].index;
            y[k] = std::log (anchors[k].value);
        }
        for (size_t k = 0; k + 1 < n; ++k)
        {
            h[k] = x[k + 1] - x[k];
            d[k] = (y[k + 1] - y[k]) / h[k];
        }
        for (size_t k = 1; k + 1 < n; ++k)
        {
            if (d[k - 1] * d[k] <= 0.0)
            {
                m[k] = 0.0;
                continue;
            }
            const double w1 = 2.0 * h[k] + h[k - 1];
            const double w2 = h[k] + 2.0 * h[k - 1];
            m[k] = (w1 + w2) / (w1 / d[k - 1] + w2 / d[k]);
        }
        m[0] = endSlope (h[0], h[1], d[0], d[1]);
        m[n - 1] = endSlope (h[n - 2], h[n - 3], d[n - 2], d[n - 3]);

        std::vector<double> table (256);
        for (size_t k = 0; k + 1 < n; ++k)
        {
            for (int i = anchors[k].index; i < anchors[k + 1].index; ++i)
            {
                const double t = (i - x[k]) / h[k];
                const double t2 = t * t, t3 = t2 * t;
                const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h[k] * m[k]
                               + (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h[k] * m[k + 1];
                table[static_cast<size_t> (i)] = std::exp (v);
            }
        }
        // The anchors themselves are taken as written, not through log and exp.
        for (const auto& a : anchors)
            table[static_cast<size_t> (a.index)] = a.value;
        return table;
    }

    void print (const char* name, const std::vector<double>& table)
    {
        std::printf ("const float %s[256] = {\n", name);
        for (int i = 0; i < 256; ++i)
        {
            if (i % 8 == 0)
                std::printf ("    ");
            char text[32];
            std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (static_cast<float> (table[static_cast<size_t> (i)])));
            const bool hasPoint = std::strpbrk (text, ".e") != nullptr;
            std::printf ("%s%sf,", text, hasPoint ? "" : ".0");
            std::printf (i % 8 == 7 ? "\n" : " ");
        }
        std::printf ("};\n");
    }
}

int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: filtertables           prints the completed tables as C++ source\n"
                                  "       filtertables --steps   prints the step between neighbouring entries\n";
    if (tessel::commandline::asksForHelp (argc, argv))
        return tessel::commandline::showHelp (usage);
    if (argc > 2 || (argc == 2 && std::string_view (argv[1]) != "--steps"))
        return tessel::commandline::refuse ("filtertables", std::string ("unknown argument ") + argv[argc - 1], usage);
    if (argc > 1 && std::string_view (argv[1]) == "--steps")
    {
        // Diagnostics: the step between neighbours of both tables.
        const auto damping = complete (dampingAnchors);
        const auto cutoff = complete (cutoffAnchors);
        for (int i = 1; i < 256; ++i)
            std::printf ("%3d  damping %+.4f dB  cutoff x%.5f\n", i,
                         20.0 * std::log10 (damping[static_cast<size_t> (i)] / damping[static_cast<size_t> (i - 1)]),
                         cutoff[static_cast<size_t> (i)] / cutoff[static_cast<size_t> (i - 1)]);
        return 0;
    }

    std::printf ("// Generated by tools/filtertables: a monotone cubic through the anchor rows in the\n"
                 "// log domain. Edit the anchors in the tool and run it again rather than editing here.\n\n"
                 "#include \"engine/filter/FilterTables.h\"\n\n");
    print ("resonanceDampingTable", complete (dampingAnchors));
    std::printf ("\n");
    print ("cutoffFrequencyTable", complete (cutoffAnchors));
    return 0;
}
