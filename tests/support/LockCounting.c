/* The test binaries' pthread_mutex_lock: notes the lock for the test that counts them
   (TestEnvironment.cpp), then locks with the C library's own entry point.

   In C, not C++: the C library declares the function noexcept for C++, and a C++ body
   that calls anything not known to be noexcept (the sanitizer builds' pointer to the next
   definition) gets a region that ends the process in std::terminate when an unwind passes
   it. A thread that is cancelled while it waits here (the JACK library cancels its own
   threads at any instruction) unwinds through this frame: in C it simply ends. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>

void zenNoteLock (const void* mutex);

/* Exported, as the C library's is, so that every lock of the process comes here. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
/* A sanitizer's runtime intercepts the lock itself, and the second name below leads to an
   interceptor it never set up: the next definition after ours is its own (or the C
   library's), found once. */
typedef int (*MutexLock) (pthread_mutex_t*);
static MutexLock nextPthreadMutexLock;

__attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    zenNoteLock (mutex);
    MutexLock lock = __atomic_load_n (&nextPthreadMutexLock, __ATOMIC_ACQUIRE);
    if (lock == 0)
    {
        lock = (MutexLock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
        __atomic_store_n (&nextPthreadMutexLock, lock, __ATOMIC_RELEASE);
    }
    return lock (mutex);
}
#else
/* The C library exports its implementation under a second, versioned name as well. */
int zenRealPthreadMutexLock (pthread_mutex_t*);
__asm__ (".symver zenRealPthreadMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

__attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    zenNoteLock (mutex);
    return zenRealPthreadMutexLock (mutex);
}
#endif
