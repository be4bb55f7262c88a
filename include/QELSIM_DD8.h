/* QELSIM_DD8.h: the interface of QELSIM_DD8.dll for a stereo host driver that presents its eye
   images through Direct3D 8. The plug-in marks each image with an eye marker: on the image's
   last row, a run from the left edge over a quarter of the width (the short run) or three
   quarters (the long run), black after it; the run's length tells which eye the image is for.
   The run is blue, or the palette's white on 8-bit surfaces. For an image w pixels wide the
   short run is w / 4 and the long run 3 x w / 4, rounded down: below a width of 4 the short run
   is 0 (a black row), and at width 1 the long run is 0 too, so the eyes cannot be told apart.

   The header declares the 16 exported hooks, a function-pointer type for each (PFN_...) for
   hosts that resolve them with GetProcAddress, the result codes and the version. Every name it
   defines, the include guard too, begins with QEL_DD8 or PFN_QEL_DD8. The prototypes name no
   parameter, so that no macro of a host's can change them: each hook's comment opens with its
   call, naming the arguments. It compiles as C89, C99 and C++ and includes nothing: the
   Direct3D 8 interfaces and RECT are only named.

   Calling convention: every hook is __cdecl (the caller removes the arguments, so a hook that
   reads none accepts whatever the host passes), exported by its undecorated name at a fixed
   ordinal, the @N that opens each hook's comment. Every argument is a 32-bit value or pointer;
   the first, hostValue, is the host's own value and is ignored by every hook.

   Slots: the host calls a hook for one of its slots, 0 to 3. Each slot has its own eye order,
   read from the registry value "LeftLongWhite" under HKEY_LOCAL_MACHINE, key
   SOFTWARE\QEL\FENNOCK\ZARBO\<slot> (its 32-bit view on 64-bit Windows). Eye order 0 (also a
   missing value) gives the left image the short run and the right image the long run; any
   other value swaps them. The plug-in never writes the registry.
   The value should be a REG_DWORD. Its type is not checked: its first four bytes are the eye
   order, so a REG_BINARY 01 00 00 00 is 1, and a REG_SZ "0" (the character '0', not zero) is
   non-zero and swaps the eyes. The name is matched without regard to case; a value listed
   before it whose name has 80 characters or more, or whose data is longer than 256 bytes, hides
   it (eye order 0).

   Threads: the plug-in starts no thread and takes no lock; every hook runs on the calling
   thread, and any thread may call any hook. The interlace marker window belongs to the thread
   that called QEL_DD8InterlaceStart: that thread must dispatch window messages (a GetMessage or
   PeekMessage loop) for the window to repaint. QEL_DD8InterlaceStop, and a start that replaces
   an open window, called from another thread wait until the window's thread dispatches: never
   call them from a thread that the window's thread is waiting for. */
#ifndef QEL_DD8_HEADER_INCLUDED
#define QEL_DD8_HEADER_INCLUDED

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
/* A surface could not be locked, or its lock gave no pixel memory (a null pBits) or a row
   pitch shorter than a row; the lock is given back and nothing is written. */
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

/* @1. QEL_DD8PostInitialize(hostValue, slotIndex, requiredA, requiredObject, requiredB), after
   the host has initialised a slot. requiredA, requiredObject (an object pointer) and requiredB
   are values of the host's that must be non-zero; the plug-in checks them and does nothing else
   with them. Reads the slot's eye order from the registry afresh on every call.
   QEL_DD8_RESULT_BAD_ARGUMENT for a slot of 4 or more or a zero required value (nothing read). */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostInitialize(unsigned int, unsigned int, unsigned int,
                                                         void *, unsigned int);

/* @2. QEL_DD8PreDeinitialize(hostValue, slotIndex), before the host deinitialises a slot: marks
   its settings for reading again (the next QEL_DD8PreDisplayRect reads them); the slot keeps
   its eye order meanwhile. QEL_DD8_RESULT_BAD_ARGUMENT for a slot of 4 or more. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDeinitialize(unsigned int, unsigned int);

/* @3, @4. QEL_DD8PreStart(), QEL_DD8PostStart(), before and after the host starts: nothing to
   do; always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreStart(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostStart(void);

/* @5. QEL_DD8PreQueue(ignored1, ..., ignored7, queueOut), before the host queues a frame:
   ignores its first seven arguments and stores 0 through queueOut (an unsigned int pointer)
   when it is not null. Always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreQueue(unsigned int, unsigned int, unsigned int,
                                                   unsigned int, unsigned int, unsigned int,
                                                   unsigned int, unsigned int *);

/* @6. QEL_DD8PostQueue(), after the host queues a frame: nothing to do; always
   QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostQueue(void);

/* @7. QEL_DD8PreDisplay(hostValue, slotIndex, device, leftSurface, rightSurface), just before a
   frame pair is displayed: marks the last row of the whole left and right surfaces (of one
   size) with the slot's eye order as the slot holds it; it never reads the registry (a slot
   whose settings were never read has eye order 0). The left surface's format picks the
   colours: blue on black at 15 to 32 bits per pixel; at 8 bits (P8 and R3G3B2, which is not
   palettized but is drawn the same way) the exact white and black of the device's palette 0,
   the only use of device (null is fine otherwise). Each surface is locked and unlocked twice
   within the call; nothing of it is kept. QEL_DD8_RESULT_BAD_ARGUMENT for a slot of 4 or more,
   before anything is read. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDisplay(unsigned int, unsigned int,
                                                     struct IDirect3DDevice8 *,
                                                     struct IDirect3DSurface8 *,
                                                     struct IDirect3DSurface8 *);

/* @8 to @11. QEL_DD8PostDisplay(), QEL_DD8PrePause(), QEL_DD8PostPause(), QEL_DD8Configure():
   after a frame pair was displayed, before and after the host pauses, and the host's
   configuration request (there is no configuration interface: the eye order comes only from
   the registry): nothing to do; always QEL_DD8_RESULT_OK. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostDisplay(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PrePause(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostPause(void);
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8Configure(void);

/* @12. QEL_DD8InterlaceStart(hostValue, slotIndex), interlaced output, slot 0 only: reads slot
   0's eye order from the registry and opens the marker window, a topmost window two pixels
   high across the bottom of the screen (class "QEL_SIM_CLASS_STRING", title "SI"), row 0 with
   the left image's run and row 1 with the right image's. It never takes the focus, and it
   takes the clicks on those two rows. A start while the window is open replaces it. The
   calling thread owns the window and must dispatch its messages.
   QEL_DD8_RESULT_WINDOW_FAILED when the window cannot be created; QEL_DD8_RESULT_BAD_ARGUMENT
   for any slot but 0. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceStart(unsigned int, unsigned int);

/* @13. QEL_DD8InterlaceStop(hostValue, slotIndex), slot 0 only: closes the marker window;
   QEL_DD8_RESULT_OK also when none is open. From a thread other than the window's it waits
   until that thread dispatches messages. Call it before the host's last FreeLibrary of the
   module: a stop called through a pointer kept after that crashes the host.
   QEL_DD8_RESULT_BAD_ARGUMENT for any slot but 0. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceStop(unsigned int, unsigned int);

/* @14. QEL_DD8InterlaceReversed(hostValue, slotIndex, reversed), slot 0 only: reads slot 0's
   eye order from the registry, inverts it when reversed is non-zero (calls do not accumulate:
   reversed 0 goes back to the stored order) and repaints the marker window at once, from any
   thread, without waiting. QEL_DD8PreDisplay for slot 0 uses the changed order too.
   QEL_DD8_RESULT_BAD_ARGUMENT for any slot but 0. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceReversed(unsigned int, unsigned int,
                                                            unsigned int);

/* @15. QEL_DD8PreDisplayRect(hostValue, slotIndex, device, leftSurface, leftRect, rightSurface,
   rightRect): like QEL_DD8PreDisplay for a pair of rectangles (RECTs in surface pixels, right
   and bottom exclusive) of the two surfaces, which may be one surface: marks each rectangle's
   last row, with the runs from the rectangle's own width. Parts of a rectangle off the surface
   (left of, above, right of or below it) are simply not drawn; a rectangle wholly off it, or
   empty, draws nothing and succeeds. Reads the slot's eye order from the registry first when
   the slot's settings have not been read since it was last deinitialised.
   QEL_DD8_RESULT_BAD_ARGUMENT for a slot of 4 or more, before anything is read. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDisplayRect(unsigned int, unsigned int,
                                                         struct IDirect3DDevice8 *,
                                                         struct IDirect3DSurface8 *,
                                                         const struct tagRECT *,
                                                         struct IDirect3DSurface8 *,
                                                         const struct tagRECT *);

/* @16. QEL_DD8PostInitializeEx(hostValue, slotIndex, requiredA, requiredObject, requiredB): the
   same as QEL_DD8PostInitialize, with the same arguments and result. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostInitializeEx(unsigned int, unsigned int,
                                                           unsigned int, void *, unsigned int);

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

#endif /* QEL_DD8_HEADER_INCLUDED */
