// What the module has in place of a C runtime: an entry point that does nothing at load, and the
// memset and memcpy that the compiler may call on its own (a zeroed struct, a loop it recognises).
#include <windows.h>

#include <intrin.h>
#include <stddef.h>

#include "interlace/interlace.h"

// The loader calls this with its lock held. There is nothing to set up, all state starts
// zeroed. A thread that ends takes its windows with it without a message to them: the marker
// window's thread ending is seen here.
extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_THREAD_DETACH) MarkerWindowThreadEnds();
    return TRUE;
}

// The string-store instructions, so that the compiler cannot turn these loops back into calls
// to the functions they define.
extern "C" void *memset(void *destination, int value, size_t count)
{
    __stosb(static_cast<unsigned char *>(destination), static_cast<unsigned char>(value), count);
    return destination;
}

extern "C" void *memcpy(void *destination, const void *source, size_t count)
{
    __movsb(static_cast<unsigned char *>(destination), static_cast<const unsigned char *>(source),
            count);
    return destination;
}
