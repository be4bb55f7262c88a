/* A host with names of its own that an unprefixed header would take ("conflicting types for
   'ResultCode'", "RESULT_OK redefined"): with the public header included after them, it
   compiles as C89 and C++98 with every warning an error (names_test.sh). */
typedef int ResultCode;
#define RESULT_OK 1
#define RESULT_BAD_ARGUMENT 2

#include "QELSIM_DD8.h"

ResultCode HostResult(QEL_DD8_RESULT result)
{
    return result == QEL_DD8_RESULT_OK ? RESULT_OK : RESULT_BAD_ARGUMENT;
}
