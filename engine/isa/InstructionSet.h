#pragma once

// Compiles a stretch of a source for a wider instruction set than the program's baseline:
//
//     ZEN_BEGIN_INSTRUCTION_SET ("avx,avx2")
//     ... functions built with those extensions ...
//     ZEN_END_INSTRUCTION_SET()
//
// Every function defined in between (inline functions of headers included there too) is
// built for the named extensions, so a source using it keeps all of it in its own
// namespace and is reached only after a run-time check of the processor. A source that
// uses these compiles alone, never batched with its neighbours (cmake/ZenCompile.cmake
// finds it by the begin line), so the wider set cannot spill into baseline code.

#define ZEN_INSTRUCTION_SET_PRAGMA(...) _Pragma (#__VA_ARGS__)

#if defined (__clang__)
 #define ZEN_BEGIN_INSTRUCTION_SET(features) \
     ZEN_INSTRUCTION_SET_PRAGMA (clang attribute push (__attribute__ ((target (features))), apply_to = function))
 #define ZEN_END_INSTRUCTION_SET() ZEN_INSTRUCTION_SET_PRAGMA (clang attribute pop)
#else
 #define ZEN_BEGIN_INSTRUCTION_SET(features) \
     ZEN_INSTRUCTION_SET_PRAGMA (GCC push_options) ZEN_INSTRUCTION_SET_PRAGMA (GCC target (features))
 #define ZEN_END_INSTRUCTION_SET() ZEN_INSTRUCTION_SET_PRAGMA (GCC pop_options)
#endif
