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

/* Every hook returns one of these; all arguments are 32-bit values or pointers. */
typedef unsigned int ResultCode;

#define RESULT_OK               0x00000000u /* success */
#define RESULT_BAD_GEOMETRY     0x00000001u /* a surface or rectangle missing, or sizes differ */
#define RESULT_BAD_ARGUMENT     0x00060001u /* slot out of range, argument zero, format refused */
#define RESULT_WINDOW_FAILED    0x00060005u /* the interlace marker window could not be opened */
#define RESULT_LOCK_FAILED      0x00060013u /* a surface could not be locked (or lied about it) */
#define RESULT_PALETTE_MISMATCH 0x00060025u /* 8-bit: palette unreadable or no exact black/white */

/* The host's slots, 0 to 3; the interlace hooks serve slot 0 only. */
#define QEL_DD8_SLOT_COUNT 4u

/* The first argument of every hook is the host's own value and is ignored. */
ResultCode __cdecl QEL_DD8PostInitialize(unsigned int hostValue, unsigned int slotIndex,
                                         unsigned int requiredA, void *requiredObject,
                                         unsigned int requiredB);                    /* @1 */
ResultCode __cdecl QEL_DD8PreDeinitialize(unsigned int hostValue, unsigned int slotIndex); /* @2 */
ResultCode __cdecl QEL_DD8PreStart(void);                                            /* @3 */
ResultCode __cdecl QEL_DD8PostStart(void);                                           /* @4 */
ResultCode __cdecl QEL_DD8PreQueue(unsigned int ignored1, unsigned int ignored2,
                                   unsigned int ignored3, unsigned int ignored4,
                                   unsigned int ignored5, unsigned int ignored6,
                                   unsigned int ignored7, unsigned int *queueOut);   /* @5 */
ResultCode __cdecl QEL_DD8PostQueue(void);                                           /* @6 */
ResultCode __cdecl QEL_DD8PreDisplay(unsigned int hostValue, unsigned int slotIndex,
                                     struct IDirect3DDevice8 *device,
                                     struct IDirect3DSurface8 *leftSurface,
                                     struct IDirect3DSurface8 *rightSurface);        /* @7 */
ResultCode __cdecl QEL_DD8PostDisplay(void);                                         /* @8 */
ResultCode __cdecl QEL_DD8PrePause(void);                                            /* @9 */
ResultCode __cdecl QEL_DD8PostPause(void);                                           /* @10 */
ResultCode __cdecl QEL_DD8Configure(void);                                           /* @11 */
ResultCode __cdecl QEL_DD8InterlaceStart(unsigned int hostValue, unsigned int slotIndex); /* @12 */
ResultCode __cdecl QEL_DD8InterlaceStop(unsigned int hostValue, unsigned int slotIndex);  /* @13 */
ResultCode __cdecl QEL_DD8InterlaceReversed(unsigned int hostValue, unsigned int slotIndex,
                                            unsigned int reversed);                  /* @14 */
ResultCode __cdecl QEL_DD8PreDisplayRect(unsigned int hostValue, unsigned int slotIndex,
                                         struct IDirect3DDevice8 *device,
                                         struct IDirect3DSurface8 *leftSurface,
                                         const struct tagRECT *leftRect,
                                         struct IDirect3DSurface8 *rightSurface,
                                         const struct tagRECT *rightRect);           /* @15 */
ResultCode __cdecl QEL_DD8PostInitializeEx(unsigned int hostValue, unsigned int slotIndex,
                                           unsigned int requiredA, void *requiredObject,
                                           unsigned int requiredB);                  /* @16 */

/* The same hooks as pointer types, for a host that resolves them with GetProcAddress. */
typedef ResultCode(__cdecl *PFN_QEL_DD8PostInitialize)(unsigned int, unsigned int, unsigned int,
                                                       void *, unsigned int);
typedef ResultCode(__cdecl *PFN_QEL_DD8PreDeinitialize)(unsigned int, unsigned int);
typedef ResultCode(__cdecl *PFN_QEL_DD8PreStart)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8PostStart)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8PreQueue)(unsigned int, unsigned int, unsigned int,
                                                 unsigned int, unsigned int, unsigned int,
                                                 unsigned int, unsigned int *);
typedef ResultCode(__cdecl *PFN_QEL_DD8PostQueue)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8PreDisplay)(unsigned int, unsigned int,
                                                   struct IDirect3DDevice8 *,
                                                   struct IDirect3DSurface8 *,
                                                   struct IDirect3DSurface8 *);
typedef ResultCode(__cdecl *PFN_QEL_DD8PostDisplay)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8PrePause)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8PostPause)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8Configure)(void);
typedef ResultCode(__cdecl *PFN_QEL_DD8InterlaceStart)(unsigned int, unsigned int);
typedef ResultCode(__cdecl *PFN_QEL_DD8InterlaceStop)(unsigned int, unsigned int);
typedef ResultCode(__cdecl *PFN_QEL_DD8InterlaceReversed)(unsigned int, unsigned int,
                                                          unsigned int);
typedef ResultCode(__cdecl *PFN_QEL_DD8PreDisplayRect)(unsigned int, unsigned int,
                                                       struct IDirect3DDevice8 *,
                                                       struct IDirect3DSurface8 *,
                                                       const struct tagRECT *,
                                                       struct IDirect3DSurface8 *,
                                                       const struct tagRECT *);
typedef ResultCode(__cdecl *PFN_QEL_DD8PostInitializeEx)(unsigned int, unsigned int, unsigned int,
                                                         void *, unsigned int);

#ifdef __cplusplus
}
#endif

#endif /* QELSIM_DD8_H */
