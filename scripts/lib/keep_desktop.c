/* Holds a test screen's Wine desktop open for as long as its slot runs: Wine ends a desktop a
   second after its last program, and the next program's start would start it again with that
   program's output, which a caller reading the output (CTest, a shell's $(...)) waits on.
   keep_desktop.exe READY_FILE: creates READY_FILE once the desktop is up, then sleeps. */
#include <windows.h>

int main(int argc, char **argv)
{
    HANDLE ready;
    if (argc != 2) return 2;
    /* Connects this process to the desktop, starting the desktop's process with this one's
       output (nothing) and waiting until its window exists. */
    if (!GetDesktopWindow()) return 1;
    ready = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
