/* The hooks and result codes as the plug-in's sources, its tests and its tools name them: the
   public header's prefixed names under their short internal names, and the one list of the 16
   hooks that the type checks, the tests' loader and the host simulator are built from. Plain
   macros and one typedef, so that the C host of the public header test can use the list too. */
#pragma once

#include "QELSIM_DD8.h"

typedef QEL_DD8_RESULT ResultCode;

#define RESULT_OK QEL_DD8_RESULT_OK
#define RESULT_BAD_GEOMETRY QEL_DD8_RESULT_BAD_GEOMETRY
#define RESULT_BAD_ARGUMENT QEL_DD8_RESULT_BAD_ARGUMENT
#define RESULT_WINDOW_FAILED QEL_DD8_RESULT_WINDOW_FAILED
#define RESULT_LOCK_FAILED QEL_DD8_RESULT_LOCK_FAILED
#define RESULT_PALETTE_MISMATCH QEL_DD8_RESULT_PALETTE_MISMATCH

/* Every result code with its internal name, for tools that print results by name:
   RESULT_CODE(name). */
#define QEL_DD8_RESULT_CODES(RESULT_CODE)                                                          \
    RESULT_CODE(RESULT_OK)                                                                         \
    RESULT_CODE(RESULT_BAD_GEOMETRY)                                                               \
    RESULT_CODE(RESULT_BAD_ARGUMENT)                                                               \
    RESULT_CODE(RESULT_WINDOW_FAILED)                                                              \
    RESULT_CODE(RESULT_LOCK_FAILED)                                                                \
    RESULT_CODE(RESULT_PALETTE_MISMATCH)

/* Every export in ordinal order: HOOK(name, ordinal), where QEL_DD8##name is the export and
   PFN_QEL_DD8##name its pointer type. The module's .def file lists the same names and ordinals;
   the module test checks the built file against a list of its own. tests/CMakeLists.txt reads
   this list's entries as written here, one HOOK(Name, ordinal) each, for the wrong plug-ins'
   export table. */
#define QEL_DD8_HOOKS(HOOK)                                                                        \
    HOOK(PostInitialize, 1)                                                                        \
    HOOK(PreDeinitialize, 2)                                                                       \
    HOOK(PreStart, 3)                                                                              \
    HOOK(PostStart, 4)                                                                             \
    HOOK(PreQueue, 5)                                                                              \
    HOOK(PostQueue, 6)                                                                             \
    HOOK(PreDisplay, 7)                                                                            \
    HOOK(PostDisplay, 8)                                                                           \
    HOOK(PrePause, 9)                                                                              \
    HOOK(PostPause, 10)                                                                            \
    HOOK(Configure, 11)                                                                            \
    HOOK(InterlaceStart, 12)                                                                       \
    HOOK(InterlaceStop, 13)                                                                        \
    HOOK(InterlaceReversed, 14)                                                                    \
    HOOK(PreDisplayRect, 15)                                                                       \
    HOOK(PostInitializeEx, 16)
