// The built plug-in's module exports the entry points a VST3 host looks up and nothing
// else. A host that loads several plug-ins built on the framework, each on its own
// version, would otherwise bind one plug-in's symbols to another's.
//
// The module's dynamic symbol table is read straight from the ELF file, as the dynamic
// loader sees it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The VST3 module interface on Linux: the factory, and the calls after loading and before
// unloading. Nothing the C runtime or the linker adds is allowed either: the module's
// version script keeps even those inside.
const std::vector<std::string> entryPoints { "GetPluginFactory", "ModuleEntry", "ModuleExit" };

juce::File builtModule()
{
    const auto found = juce::File (ZEN_VST3_BUNDLE).getChildFile ("Contents")
                           .findChildFiles (juce::File::findFiles, true, "Zentrova3.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

// The names of the symbols the module defines in its dynamic symbol table (global and weak
// ones: a local symbol there is not exported). Fails the test on a file that is not a
// 64-bit ELF module with such a table.
std::vector<std::string> definedDynamicSymbols (const juce::File& module)
{
    juce::MemoryMappedFile mapped (module, juce::MemoryMappedFile::readOnly);
    const auto* bytes = static_cast<const char*> (mapped.getData());
    const auto size = mapped.getSize();

    const auto fits = [size] (std::uint64_t offset, std::uint64_t length) { return offset <= size && length <= size - offset; };

    Elf64_Ehdr header {};
    if (bytes == nullptr || ! fits (0, sizeof (header)))
    {
        ADD_FAILURE() << "cannot read " << module.getFullPathName();
        return {};
    }
    std::memcpy (&header, bytes, sizeof (header));
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr) || ! fits (header.e_shoff, std::uint64_t (header.e_shnum) * sizeof (Elf64_Shdr)))
    {
        ADD_FAILURE() << module.getFullPathName() << " is not a 64-bit ELF module";
        return {};
    }

    const auto section = [&] (int index)
    {
        Elf64_Shdr s {};
        std::memcpy (&s, bytes + header.e_shoff + std::uint64_t (index) * sizeof (Elf64_Shdr), sizeof (s));
        return s;
    };

    for (int i = 0; i < header.e_shnum; ++i)
    {
        const auto table = section (i);
        if (table.sh_type != SHT_DYNSYM)
            continue;

        const auto names = section (static_cast<int> (table.sh_link));
        if (table.sh_entsize != sizeof (Elf64_Sym) || ! fits (table.sh_offset, table.sh_size) || ! fits (names.sh_offset, names.sh_size))
            break;

        std::vector<std::string> defined;
        for (std::uint64_t k = 0; k < table.sh_size / sizeof (Elf64_Sym); ++k)
        {
            Elf64_Sym symbol {};
            std::memcpy (&symbol, bytes + table.sh_offset + k * sizeof (Elf64_Sym), sizeof (symbol));
            const auto binding = ELF64_ST_BIND (symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL || symbol.st_name >= names.sh_size)
                continue;
            const char* name = bytes + names.sh_offset + symbol.st_name;
            defined.emplace_back (name, strnlen (name, names.sh_size - symbol.st_name));
        }
        return defined;
    }

    ADD_FAILURE() << module.getFullPathName() << " has no dynamic symbol table";
    return {};
}
}

TEST (PluginModule, ExportsItsEntryPointsAndNothingElse)
{
    const auto module = builtModule();
    ASSERT_TRUE (module.existsAsFile()) << "no Zentrova3.so in " << ZEN_VST3_BUNDLE;

    auto symbols = definedDynamicSymbols (module);
    std::sort (symbols.begin(), symbols.end());

    for (const auto& entry : entryPoints)
        EXPECT_TRUE (std::binary_search (symbols.begin(), symbols.end(), entry)) << entry << " is not exported";

    std::vector<std::string> others;
    std::copy_if (symbols.begin(), symbols.end(), std::back_inserter (others),
                  [] (const std::string& name) { return std::find (entryPoints.begin(), entryPoints.end(), name) == entryPoints.end(); });
    std::string shown;
    for (size_t k = 0; k < std::min<size_t> (others.size(), 20); ++k)
        shown += "\n  " + others[k];
    EXPECT_TRUE (others.empty()) << others.size() << " further symbols are exported, among them:" << shown;
}
