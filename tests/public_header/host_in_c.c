/* A host written in plain C against the public header: it links the module through its import
   library and calls every hook through the header's pointer types. Built as C89, C99 and C++,
   and with QEL_DD8_USE_IMPORT_LIBRARY (the hooks declared dllimport); prints what differs and
   exits non-zero. */
#include <windows.h>

#include <stdio.h>

/* Names a host may well have of its own: the header defines none of them, so they neither
   conflict with its types nor redefine its macros. */
typedef int ResultCode;
#define RESULT_OK 1
#define RESULT_BAD_ARGUMENT 2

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
   declaration fails to compile. They are set at run time, so that with the dllimport
   declarations each address is read from the import table. */
static PFN_QEL_DD8PostInitialize postInitialize;
static PFN_QEL_DD8PreDeinitialize preDeinitialize;
static PFN_QEL_DD8PreStart preStart;
static PFN_QEL_DD8PostStart postStart;
static PFN_QEL_DD8PreQueue preQueue;
static PFN_QEL_DD8PostQueue postQueue;
static PFN_QEL_DD8PreDisplay preDisplay;
static PFN_QEL_DD8PostDisplay postDisplay;
static PFN_QEL_DD8PrePause prePause;
static PFN_QEL_DD8PostPause postPause;
static PFN_QEL_DD8Configure configure;
static PFN_QEL_DD8InterlaceStart interlaceStart;
static PFN_QEL_DD8InterlaceStop interlaceStop;
static PFN_QEL_DD8InterlaceReversed interlaceReversed;
static PFN_QEL_DD8PreDisplayRect preDisplayRect;
static PFN_QEL_DD8PostInitializeEx postInitializeEx;

static void TakeHooks(void)
{
    postInitialize = QEL_DD8PostInitialize;
    preDeinitialize = QEL_DD8PreDeinitialize;
    preStart = QEL_DD8PreStart;
    postStart = QEL_DD8PostStart;
    preQueue = QEL_DD8PreQueue;
    postQueue = QEL_DD8PostQueue;
    preDisplay = QEL_DD8PreDisplay;
    postDisplay = QEL_DD8PostDisplay;
    prePause = QEL_DD8PrePause;
    postPause = QEL_DD8PostPause;
    configure = QEL_DD8Configure;
    interlaceStart = QEL_DD8InterlaceStart;
    interlaceStop = QEL_DD8InterlaceStop;
    interlaceReversed = QEL_DD8InterlaceReversed;
    preDisplayRect = QEL_DD8PreDisplayRect;
    postInitializeEx = QEL_DD8PostInitializeEx;
}

int main(void)
{
    unsigned int queue = 7;
    unsigned int required = 1;
    RECT empty = {0, 0, 0, 0};
    ResultCode hostResult = RESULT_OK;

    TakeHooks();
    Check(hostResult == 1 && RESULT_BAD_ARGUMENT == 2, "the host's own names keep their meaning");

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
