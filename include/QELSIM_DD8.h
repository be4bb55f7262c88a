/* QELSIM_DD8.h: the interface of QELSIM_DD8.dll for a stereo host driver that presents its eye
   images through Direct3D 8. The plug-in marks each image with an eye marker: on the image's
   last row, a run from the left edge over a quarter of the width (the short run) or three
   quarters (the long run), black after it; the run's length tells which eye the image is for.
   The run is blue, or the palette's white on 8-bit surfaces.

   The header declares the 16 exported hooks, a function-pointer type for each (PFN_...) for
   hosts that resolve them with GetProcAddress, the result codes and the version. Every name it
   defines begins with QEL_DD8 or PFN_QEL_DD8. It compiles as C89, C99 and C++ and includes
   nothing: the Direct3D 8 interfaces and RECT are only named.

   Calling convention: every hook is __cdecl (the caller removes the arguments, so a hook that
   reads none accepts whatever the host passes), exported by its undecorated name at a fixed
   ordinal, the @N that opens each hook's comment. Every argument is a 32-bit value or pointer;
   the first, hostValue, is the host's own value and is ignored by every hook.

   Slots: the host calls a hook for one of its slots, 0 to 3. Each slot has its own eye order,
   read from the registry value "LeftLongWhite" under HKEY_LOCAL_MACHINE, key
   SOFTWARE\QEL\FENNOCK\ZARBO\<slot> (its 32-bit view on 64-bit Windows). Eye order 0 (also a
   missing value) gives the left image the short run and the right image the long run; any
   other value swaps them. The plug-in never writes the registry.

   Threads: the plug-in starts no thread and takes no lock; every hook runs on the calling
   thread, and any thread may call any hook. The interlace marker window belongs to the thread
   that called QEL_DD8InterlaceStart: that thread must dispatch window messages (a GetMessage or
   PeekMessage loop) for the window to repaint. QEL_DD8InterlaceStop, and a start that replaces
   an open window, called from another thread wait until the window's thread dispatches: never
   call them from a thread that the window's thread is waiting for. */
#ifndef QELSIM_DD8_H
#define QELSIM_DD8_H

#ifdef __cplusplus
extern "C" {
#endif

struct IDirect3DDevice8;
struct IDirect3DSurface8;
struct tagRECT;

/* The release this header belongs to; the module's version resource carries the same numbers. */
#define QEL_DD8_VERSION_MAJOR 1
#define QEL_DD8_VERSION_MINOR 2
#define QEL_DD8_VERSION_PATCH 0

/* The result of every hook. A hook that fails part way returns the first failing step's code;
   what the earlier steps drew stays drawn. */
typedef unsigned int QEL_DD8_RESULT;

/* Success. */
#define QEL_DD8_RESULT_OK 0x00000000u
/* A display hook's surface or rectangle is missing, a rectangle is inverted (right < left or
   bottom < top), or the left and right images differ in size. Nothing is drawn. */
#define QEL_DD8_RESULT_BAD_GEOMETRY 0x00000001u
/* A slot index out of range, a required argument zero, or a surface in a format the plug-in
   cannot draw on (A8, A8P8 or an unknown format). */
#define QEL_DD8_RESULT_BAD_ARGUMENT 0x00060001u
/* QEL_DD8InterlaceStart could not create the marker window. */
#define QEL_DD8_RESULT_WINDOW_FAILED 0x00060005u
/* A surface could not be locked, or its lock reported a row pitch shorter than a row. */
#define QEL_DD8_RESULT_LOCK_FAILED 0x00060013u
/* The left surface has 8 bits per pixel (P8, R3G3B2 or A8P8), so the marker takes the exact
   white and black of the device's palette 0, and there is no device, the palette cannot be
   read, or it holds no exact black or no exact white. Nothing is drawn. */
#define QEL_DD8_RESULT_PALETTE_MISMATCH 0x00060025u

/* A host that links the import library (QELSIM_DD8.lib or libQELSIM_DD8.dll.a) may define
   QEL_DD8_USE_IMPORT_LIBRARY before including this header: the hooks are then declared
   __declspec(dllimport) and called through the import table directly. Hosts that use
   GetProcAddress need neither. */
#ifdef QEL_DD8_USE_IMPORT_LIBRARY
#define QEL_DD8_API __declspec(dllimport)
#else
#define QEL_DD8_API
#endif

/* The number of slots: slot indices are 0 to QEL_DD8_SLOT_COUNT - 1; the interlace hooks
   serve slot 0 only. */
#define QEL_DD8_SLOT_COUNT 4u

/* @1. After the host has initialised a slot. requiredA, requiredObject (an object pointer) and
   requiredB are values of the host's that must be non-zero; the plug-in checks them and does
   nothing else with them. Reads the slot's eye order from the registry afresh on every call.
   QEL_DD8_RESULT_BAD_ARGUMENT for a slot of 4 or more or a zero required value (nothing read). */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PostInitialize(unsigned int hostValue, unsigned int slotIndex, unsigned int requiredA,
                      void *requiredObject, unsigned int requiredB);

/* @2. Before the host deinitialises a slot: marks its settings for reading again (the next
   QEL_DD8PreDisplayRect reads them); the slot keeps its eye order meanwhile. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PreDeinitialize(unsigned int hostValue, unsigned int slotIndex);

/* @3, @4. Before and after the host starts: nothing to do; always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreStart(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostStart(void);

/* @5. Before the host queues a frame: ignores its first seven arguments and stores 0 through
   queueOut when it is not null. Always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PreQueue(unsigned int ignored1, unsigned int ignored2, unsigned int ignored3,
                unsigned int ignored4, unsigned int ignored5, unsigned int ignored6,
                unsigned int ignored7, unsigned int *queueOut);

/* @6. After the host queues a frame: nothing to do; always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostQueue(void);

/* @7. Just before a frame pair is displayed: marks the last row of the whole left and right
   surfaces (of one size) with the slot's eye order as the slot holds it; it never reads the
   registry (a slot whose settings were never read has eye order 0). The left surface's format
   picks the colours: blue on black at 15 to 32 bits per pixel; at 8 bits the exact white and
   black of the device's palette 0, the only use of device (null is fine otherwise). Each
   surface is locked and unlocked twice within the call; nothing of it is kept. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PreDisplay(unsigned int hostValue, unsigned int slotIndex, struct IDirect3DDevice8 *device,
                  struct IDirect3DSurface8 *leftSurface, struct IDirect3DSurface8 *rightSurface);

/* @8 to @11. After a frame pair was displayed, before and after the host pauses, and the
   host's configuration request (there is no configuration interface: the eye order comes only
   from the registry): nothing to do; always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostDisplay(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PrePause(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostPause(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8Configure(void);

/* @12. Interlaced output, slot 0 only: reads slot 0's eye order from the registry and opens
   the marker window, a topmost window two pixels high across the bottom of the screen, row 0
   with the left image's run and row 1 with the right image's. It never takes the focus. A
   start while the window is open replaces it. The calling thread owns the window and must
   dispatch its messages. QEL_DD8_RESULT_WINDOW_FAILED when the window cannot be created. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8InterlaceStart(unsigned int hostValue, unsigned int slotIndex);

/* @13. Slot 0 only: closes the marker window; QEL_DD8_RESULT_OK also when none is open. From a
   thread other than the window's it waits until that thread dispatches messages. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8InterlaceStop(unsigned int hostValue, unsigned int slotIndex);

/* @14. Slot 0 only: reads slot 0's eye order from the registry, inverts it when reversed is
   non-zero (calls do not accumulate: reversed 0 goes back to the stored order) and repaints
   the marker window at once, from any thread, without waiting. QEL_DD8PreDisplay for slot 0
   uses the changed order too. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8InterlaceReversed(unsigned int hostValue, unsigned int slotIndex, unsigned int reversed);

/* @15. Like QEL_DD8PreDisplay for a pair of rectangles (RECTs in surface pixels, right and
   bottom exclusive) of the two surfaces, which may be one surface: marks each rectangle's last
   row. Reads the slot's eye order from the registry first when the slot's settings have not
   been read since it was last deinitialised. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PreDisplayRect(unsigned int hostValue, unsigned int slotIndex,
                      struct IDirect3DDevice8 *device, struct IDirect3DSurface8 *leftSurface,
                      const struct tagRECT *leftRect, struct IDirect3DSurface8 *rightSurface,
                      const struct tagRECT *rightRect);

/* @16. The same as QEL_DD8PostInitialize, with the same arguments and result. */
QEL_DD8_API QEL_DD8_RESULT __cdecl
QEL_DD8PostInitializeEx(unsigned int hostValue, unsigned int slotIndex, unsigned int requiredA,
                        void *requiredObject, unsigned int requiredB);

/* The same hooks as pointer types, for a host that resolves them with GetProcAddress. */
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostInitialize)(unsigned int, unsigned int,
                                                           unsigned int, void *, unsigned int);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PreDeinitialize)(unsigned int, unsigned int);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PreStart)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostStart)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PreQueue)(unsigned int, unsigned int, unsigned int,
                                                     unsigned int, unsigned int, unsigned int,
                                                     unsigned int, unsigned int *);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostQueue)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PreDisplay)(unsigned int, unsigned int,
                                                       struct IDirect3DDevice8 *,
                                                       struct IDirect3DSurface8 *,
                                                       struct IDirect3DSurface8 *);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostDisplay)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PrePause)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostPause)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8Configure)(void);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8InterlaceStart)(unsigned int, unsigned int);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8InterlaceStop)(unsigned int, unsigned int);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8InterlaceReversed)(unsigned int, unsigned int,
                                                              unsigned int);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PreDisplayRect)(unsigned int, unsigned int,
                                                           struct IDirect3DDevice8 *,
                                                           struct IDirect3DSurface8 *,
                                                           const struct tagRECT *,
                                                           struct IDirect3DSurface8 *,
                                                           const struct tagRECT *);
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostInitializeEx)(unsigned int, unsigned int,
                                                             unsigned int, void *, unsigned int);

#ifdef __cplusplus
}
#endif

#endif /* QELSIM_DD8_H */
