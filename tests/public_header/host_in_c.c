/* A host written in plain C against the public header: it links the module through its import
   library and calls every hook through the header's pointer types, the hooks taken from the
   source tree's one list (plugin/hooks.h, plain macros). Built as C89, C99 and C++, and as C89
   with QEL_DD8_USE_IMPORT_LIBRARY (the hooks declared dllimport); prints what differs and exits
   non-zero. */
#include <windows.h>

#include <stdio.h>

#include "QELSIM_DD8.h"
#include "plugin/hooks.h"

static int failures = 0;

static void Check(int holds, const char *what)
{
    if (!holds) {
        printf("wrong: %s\n", what);
        ++failures;
    }
}

/* Each hook of the one list (plugin/hooks.h) held in the header's pointer type, as hookName: a
   type that does not match the hook's declaration fails to compile, and a hook that main below
   does not call is an unused variable, which fails the build as well. Declared dllimport, a
   hook's address is in the import table, read at run time: main takes them there. */
#ifdef QEL_DD8_USE_IMPORT_LIBRARY
#define QEL_HOLD_HOOK(name, ordinal) static PFN_QEL_DD8##name hook##name;
#define QEL_TAKE_HOOK(name, ordinal) hook##name = QEL_DD8##name;
#else
#define QEL_HOLD_HOOK(name, ordinal) static PFN_QEL_DD8##name hook##name = QEL_DD8##name;
#define QEL_TAKE_HOOK(name, ordinal)
#endif
QEL_DD8_HOOKS(QEL_HOLD_HOOK)
#undef QEL_HOLD_HOOK

/* Where the stack of a function that main calls begins. A hook called with a convention other
   than its own leaves the stack pointer elsewhere (its caller expects it to have removed its
   arguments, or removes them twice), which a host built with another default convention
   (-mrtd) would show here even when nothing crashes. Called through a pointer, so that it is
   never inlined. */
static unsigned long stackMark;
static void MarkStack(void)
{
    volatile char here = 0;
    stackMark = (unsigned long)&here;
}
static void (*volatile markStack)(void) = MarkStack;

int main(void)
{
    unsigned int queue = 7;
    unsigned int required = 1;
    RECT empty = {0, 0, 0, 0};

    unsigned long stackBefore;

    QEL_DD8_HOOKS(QEL_TAKE_HOOK)
    markStack();
    stackBefore = stackMark;
    /* Every hook called through the import library, with arguments it refuses or ignores,
       so that nothing is drawn, read or opened. */
    Check(hookPreQueue(0, 0, 0, 0, 0, 0, 0, &queue) == QEL_DD8_RESULT_OK && queue == 0,
          "PreQueue stores 0 and succeeds");
    Check(hookPostInitialize(0, QEL_DD8_SLOT_COUNT, 1, &required, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              hookPostInitializeEx(0, 0, 0, &required, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              hookPreDeinitialize(0, QEL_DD8_SLOT_COUNT) == QEL_DD8_RESULT_BAD_ARGUMENT,
          "the initialisation hooks refuse a slot past the last or a zero argument");
    Check(hookPreDisplay(0, 0, NULL, NULL, NULL) == QEL_DD8_RESULT_BAD_GEOMETRY &&
              hookPreDisplayRect(0, 0, NULL, NULL, &empty, NULL, &empty) == QEL_DD8_RESULT_BAD_GEOMETRY,
          "the display hooks refuse missing surfaces");
    Check(hookInterlaceStart(0, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              hookInterlaceStop(0, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              hookInterlaceReversed(0, 1, 1) == QEL_DD8_RESULT_BAD_ARGUMENT,
          "the interlace hooks refuse slot 1");
    Check(hookPreStart() == QEL_DD8_RESULT_OK && hookPostStart() == QEL_DD8_RESULT_OK &&
              hookPostQueue() == QEL_DD8_RESULT_OK && hookPostDisplay() == QEL_DD8_RESULT_OK &&
              hookPrePause() == QEL_DD8_RESULT_OK && hookPostPause() == QEL_DD8_RESULT_OK &&
              hookConfigure() == QEL_DD8_RESULT_OK,
          "the hooks that do nothing succeed");
    markStack();
    Check(stackMark == stackBefore, "the hooks leave the stack pointer where it was");

    if (failures == 0) printf("public header: all hooks match\n");
    return failures == 0 ? 0 : 1;
}
