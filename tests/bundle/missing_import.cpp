// A test program that imports a function this Windows does not have, as one built against a
// newer Windows would: the bundle's runner must name the function and blame the program, not
// the plug-in. Windows refuses to start such a program and ends it with 0xC0000139; Wine starts
// it with a stub in place of the function, so the program ends the same way itself.
#include <windows.h>

extern "C" void QelFunctionOfANewerWindows(void);

int main(int argc, char **)
{
    // Never called; it is only imported.
    if (argc < 0) QelFunctionOfANewerWindows();
    ExitProcess(0xC0000139u);
}
