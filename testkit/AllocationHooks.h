#pragma once

// Replacements of the heap's entry points for a test or benchmark binary, so that its
// allocation counter sees every allocation: the C library's malloc family (the framework's
// containers and strings allocate with malloc and realloc) as well as every form of
// operator new (plain, array, nothrow, aligned), which all end in the malloc family here.
//
// Include this header in exactly one source file of the binary, after defining
//     void tessel::test::detail::noteAllocation() noexcept;
// which is called once for each allocation. It must neither allocate nor lock.
//
// The memory itself still comes from the C library (its __libc_ entry points), so free,
// and the C library's own calls, stay consistent. Sanitizer builds keep their own heap
// and count only operator new.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tessel::test::detail
{
void noteAllocation() noexcept;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
 #define ZEN_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define ZEN_COUNT_MALLOC 0
 #endif
#endif
#ifndef ZEN_COUNT_MALLOC
 #define ZEN_COUNT_MALLOC 1
#endif

#if ZEN_COUNT_MALLOC
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void* __libc_valloc (std::size_t) noexcept;
void* __libc_pvalloc (std::size_t) noexcept;

void* malloc (std::size_t size) noexcept
{
    tessel::test::detail::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    tessel::test::detail::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    // Shrinking to nothing frees; everything else may allocate.
    if (p == nullptr || size != 0)
        tessel::test::detail::noteAllocation();
    return __libc_realloc (p, size);
}

void* reallocarray (void* p, std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow (count, size, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc (p, bytes);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    tessel::test::detail::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    return memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    tessel::test::detail::noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    tessel::test::detail::noteAllocation();
    return __libc_pvalloc (size);
}
}

 #define ZEN_NOTE_NEW()
#else
 #define ZEN_NOTE_NEW() tessel::test::detail::noteAllocation()
#endif

void* operator new (std::size_t size)
{
    ZEN_NOTE_NEW();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ZEN_NOTE_NEW();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    ZEN_NOTE_NEW();
    const auto a = static_cast<std::size_t> (alignment);
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    ZEN_NOTE_NEW();
    const auto a = static_cast<std::size_t> (alignment);
    return std::aligned_alloc (a, (size + a - 1) / a * a);
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new (size, alignment, tag);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#undef ZEN_NOTE_NEW
