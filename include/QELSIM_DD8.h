/* QELSIM_DD8.dll for host drivers: the result codes, the 16 exported hooks (all __cdecl: the
   caller removes the arguments) and a function-pointer type for each, for GetProcAddress.
   Compiles as C89, C99 and C++. Ordinals are in the comments; names never change. */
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
#define QEL_DD8_VERSION_MINOR 1
#define QEL_DD8_VERSION_PATCH 0

/* Every hook returns one of these; all arguments are 32-bit values or pointers. */
typedef unsigned int QEL_DD8_RESULT;

#define QEL_DD8_RESULT_OK               0x00000000u /* success */
#define QEL_DD8_RESULT_BAD_GEOMETRY     0x00000001u /* a surface or rectangle missing, or sizes differ */
#define QEL_DD8_RESULT_BAD_ARGUMENT     0x00060001u /* slot out of range, argument zero, format refused */
#define QEL_DD8_RESULT_WINDOW_FAILED    0x00060005u /* the interlace marker window could not be opened */
#define QEL_DD8_RESULT_LOCK_FAILED      0x00060013u /* a surface could not be locked (or lied about it) */
#define QEL_DD8_RESULT_PALETTE_MISMATCH 0x00060025u /* palette unreadable or no exact black/white */

/* A host that links the import library (QELSIM_DD8.lib or libQELSIM_DD8.dll.a) may define
   QEL_DD8_USE_IMPORT_LIBRARY before including this header: the hooks are then declared
   __declspec(dllimport) and called through the import table directly. */
#ifdef QEL_DD8_USE_IMPORT_LIBRARY
#define QEL_DD8_API __declspec(dllimport)
#else
#define QEL_DD8_API
#endif

/* The host's slots, 0 to 3; the interlace hooks serve slot 0 only. */
#define QEL_DD8_SLOT_COUNT 4u

/* The first argument of every hook is the host's own value and is ignored. */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostInitialize(unsigned int hostValue, unsigned int slotIndex,
                                         unsigned int requiredA, void *requiredObject,
                                         unsigned int requiredB);                    /* @1 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDeinitialize(unsigned int hostValue, unsigned int slotIndex); /* @2 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreStart(void);                                            /* @3 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostStart(void);                                           /* @4 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreQueue(unsigned int ignored1, unsigned int ignored2,
                                   unsigned int ignored3, unsigned int ignored4,
                                   unsigned int ignored5, unsigned int ignored6,
                                   unsigned int ignored7, unsigned int *queueOut);   /* @5 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostQueue(void);                                           /* @6 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDisplay(unsigned int hostValue, unsigned int slotIndex,
                                     struct IDirect3DDevice8 *device,
                                     struct IDirect3DSurface8 *leftSurface,
                                     struct IDirect3DSurface8 *rightSurface);        /* @7 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostDisplay(void);                                         /* @8 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PrePause(void);                                            /* @9 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostPause(void);                                           /* @10 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8Configure(void);                                           /* @11 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceStart(unsigned int hostValue, unsigned int slotIndex); /* @12 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceStop(unsigned int hostValue, unsigned int slotIndex);  /* @13 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8InterlaceReversed(unsigned int hostValue, unsigned int slotIndex,
                                            unsigned int reversed);                  /* @14 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PreDisplayRect(unsigned int hostValue, unsigned int slotIndex,
                                         struct IDirect3DDevice8 *device,
                                         struct IDirect3DSurface8 *leftSurface,
                                         const struct tagRECT *leftRect,
                                         struct IDirect3DSurface8 *rightSurface,
                                         const struct tagRECT *rightRect);           /* @15 */
QEL_DD8_API QEL_DD8_RESULT __cdecl QEL_DD8PostInitializeEx(unsigned int hostValue, unsigned int slotIndex,
                                           unsigned int requiredA, void *requiredObject,
                                           unsigned int requiredB);                  /* @16 */

/* The same hooks as pointer types, for a host that resolves them with GetProcAddress. */
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostInitialize)(unsigned int, unsigned int, unsigned int,
                                                       void *, unsigned int);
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
typedef QEL_DD8_RESULT(__cdecl *PFN_QEL_DD8PostInitializeEx)(unsigned int, unsigned int, unsigned int,
                                                         void *, unsigned int);

#ifdef __cplusplus
}
#endif

#endif /* QELSIM_DD8_H */
