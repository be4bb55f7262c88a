// The C host of host_in_c.c, compiled as C++: the header's extern "C" guards and pointer types
// must give the same program.
#include "host_in_c.c"
