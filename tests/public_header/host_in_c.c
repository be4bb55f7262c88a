/* A host written in plain C against the public header: it links the module through its import
   library and calls every hook through the header's pointer types. Built as C89, C99 and C++;
   prints what differs and exits non-zero. */
#include <windows.h>

#include <stdio.h>

#include "QELSIM_DD8.h"

static int failures = 0;

static void Check(int holds, const char *what)
{
    if (!holds) {
        printf("wrong: %s\n", what);
        ++failures;
    }
}

/* Each hook held in the header's pointer type: a type that does not match the hook's
   declaration fails to compile. */
static PFN_QEL_DD8PostInitialize postInitialize = QEL_DD8PostInitialize;
static PFN_QEL_DD8PreDeinitialize preDeinitialize = QEL_DD8PreDeinitialize;
static PFN_QEL_DD8PreStart preStart = QEL_DD8PreStart;
static PFN_QEL_DD8PostStart postStart = QEL_DD8PostStart;
static PFN_QEL_DD8PreQueue preQueue = QEL_DD8PreQueue;
static PFN_QEL_DD8PostQueue postQueue = QEL_DD8PostQueue;
static PFN_QEL_DD8PreDisplay preDisplay = QEL_DD8PreDisplay;
static PFN_QEL_DD8PostDisplay postDisplay = QEL_DD8PostDisplay;
static PFN_QEL_DD8PrePause prePause = QEL_DD8PrePause;
static PFN_QEL_DD8PostPause postPause = QEL_DD8PostPause;
static PFN_QEL_DD8Configure configure = QEL_DD8Configure;
static PFN_QEL_DD8InterlaceStart interlaceStart = QEL_DD8InterlaceStart;
static PFN_QEL_DD8InterlaceStop interlaceStop = QEL_DD8InterlaceStop;
static PFN_QEL_DD8InterlaceReversed interlaceReversed = QEL_DD8InterlaceReversed;
static PFN_QEL_DD8PreDisplayRect preDisplayRect = QEL_DD8PreDisplayRect;
static PFN_QEL_DD8PostInitializeEx postInitializeEx = QEL_DD8PostInitializeEx;

int main(void)
{
    unsigned int queue = 7;
    unsigned int required = 1;
    RECT empty = {0, 0, 0, 0};

    /* Every hook called through the import library, with arguments it refuses or ignores,
       so that nothing is drawn, read or opened. */
    Check(preQueue(0, 0, 0, 0, 0, 0, 0, &queue) == QEL_DD8_RESULT_OK && queue == 0,
          "PreQueue stores 0 and succeeds");
    Check(postInitialize(0, QEL_DD8_SLOT_COUNT, 1, &required, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              postInitializeEx(0, 0, 0, &required, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              preDeinitialize(0, QEL_DD8_SLOT_COUNT) == QEL_DD8_RESULT_BAD_ARGUMENT,
          "the initialisation hooks refuse a slot past the last or a zero argument");
    Check(preDisplay(0, 0, NULL, NULL, NULL) == QEL_DD8_RESULT_BAD_GEOMETRY &&
              preDisplayRect(0, 0, NULL, NULL, &empty, NULL, &empty) == QEL_DD8_RESULT_BAD_GEOMETRY,
          "the display hooks refuse missing surfaces");
    Check(interlaceStart(0, 1) == QEL_DD8_RESULT_BAD_ARGUMENT && interlaceStop(0, 1) == QEL_DD8_RESULT_BAD_ARGUMENT &&
              interlaceReversed(0, 1, 1) == QEL_DD8_RESULT_BAD_ARGUMENT,
          "the interlace hooks refuse slot 1");
    Check(preStart() == QEL_DD8_RESULT_OK && postStart() == QEL_DD8_RESULT_OK && postQueue() == QEL_DD8_RESULT_OK &&
              postDisplay() == QEL_DD8_RESULT_OK && prePause() == QEL_DD8_RESULT_OK && postPause() == QEL_DD8_RESULT_OK &&
              configure() == QEL_DD8_RESULT_OK,
          "the hooks that do nothing succeed");

    if (failures == 0) printf("public header: all hooks match\n");
    return failures == 0 ? 0 : 1;
}
