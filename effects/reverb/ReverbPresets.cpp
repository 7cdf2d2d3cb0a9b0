#include "effects/reverb/ReverbPresets.h"

// The texts of resources/reverb/, byte for byte (a test compares them with the files).
// Once the embedded resources are built from that folder, text() returns the resource
// named by fileName() instead.

namespace ReverbPresets
{
namespace
{
    constexpr const char* fileNames[count] = {
        "01 Reverb - Slapback.xml",
        "02 Reverb - Small.xml",
        "03 Reverb - Medium.xml",
        "04 Reverb - Large.xml",
        "05 Reverb - Fucking Large.xml",
    };

    constexpr const char* texts[count] = {
        R"preset(<?xml version="1.0" encoding="UTF-8"?>

<savedParams>
  <PARAM id="ReverbPredelay" value="0.07999999821186066"/>
  <PARAM id="ReverbSize" value="0.0"/>
  <PARAM id="ReverbDecay" value="0.429999977350235"/>
  <PARAM id="ReverbModFreq" value="1.919999957084656"/>
  <PARAM id="ReverbModDepth" value="0.3499999940395355"/>
  <PARAM id="ReverbDamping" value="0.2799999713897705"/>
  <PARAM id="ReverbMix" value="0.5"/>
</savedParams>
)preset",
        R"preset(<?xml version="1.0" encoding="UTF-8"?>

<savedParams>
  <PARAM id="ReverbPredelay" value="0.0"/>
  <PARAM id="ReverbSize" value="0.199999988079071"/>
  <PARAM id="ReverbDecay" value="0.3599999845027924"/>
  <PARAM id="ReverbModFreq" value="0.7099999785423279"/>
  <PARAM id="ReverbModDepth" value="0.2800000011920929"/>
  <PARAM id="ReverbDamping" value="-0.2800000309944153"/>
  <PARAM id="ReverbMix" value="0.5"/>
</savedParams>
)preset",
        R"preset(<?xml version="1.0" encoding="UTF-8"?>

<savedParams>
  <PARAM id="ReverbPredelay" value="0.07999999821186066"/>
  <PARAM id="ReverbSize" value="0.6100000143051147"/>
  <PARAM id="ReverbDecay" value="0.449999988079071"/>
  <PARAM id="ReverbModFreq" value="1.409999966621399"/>
  <PARAM id="ReverbModDepth" value="0.25"/>
  <PARAM id="ReverbDamping" value="-0.4800000190734863"/>
  <PARAM id="ReverbMix" value="0.4899999797344208"/>
</savedParams>
)preset",
        R"preset(<?xml version="1.0" encoding="UTF-8"?>

<savedParams>
  <PARAM id="ReverbPredelay" value="0.09999999403953552"/>
  <PARAM id="ReverbSize" value="0.699999988079071"/>
  <PARAM id="ReverbDecay" value="0.5899999737739563"/>
  <PARAM id="ReverbModFreq" value="1.079999923706055"/>
  <PARAM id="ReverbModDepth" value="0.2800000011920929"/>
  <PARAM id="ReverbDamping" value="0.2099999189376831"/>
  <PARAM id="ReverbMix" value="0.4799999892711639"/>
</savedParams>
)preset",
        R"preset(<?xml version="1.0" encoding="UTF-8"?>

<savedParams>
  <PARAM id="ReverbPredelay" value="0.01999999955296516"/>
  <PARAM id="ReverbSize" value="0.3499999940395355"/>
  <PARAM id="ReverbDecay" value="0.9799999594688416"/>
  <PARAM id="ReverbModFreq" value="2.43999981880188"/>
  <PARAM id="ReverbModDepth" value="0.1499999910593033"/>
  <PARAM id="ReverbDamping" value="-0.2100000381469727"/>
  <PARAM id="ReverbMix" value="0.5099999904632568"/>
</savedParams>
)preset",
    };
}

const char* fileName (int index) noexcept
{
    return index >= 0 && index < count ? fileNames[index] : nullptr;
}

const char* text (int index) noexcept
{
    return index >= 0 && index < count ? texts[index] : nullptr;
}
}
