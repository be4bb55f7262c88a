// Test helper: takes away (or gives back) every right but reading on a key under
// HKEY_LOCAL_MACHINE, as a standard user's view of the machine's keys has it, for the host
// simulator's refused-write case.
//   registry_lock lock|unlock KEY     (KEY without "HKLM\", e.g. SOFTWARE\QEL)
#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "lock") != 0 && std::strcmp(argv[1], "unlock") != 0)) {
        std::fprintf(stderr, "usage: registry_lock lock|unlock KEY\n");
        return 2;
    }
    std::string key = std::string("MACHINE\\") + argv[2];
    PACL acl = nullptr; // unlock: no access list at all, which denies nothing
    PSID everyone = nullptr;
    if (std::strcmp(argv[1], "lock") == 0) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
        EXPLICIT_ACCESSA readOnly = {};
        readOnly.grfAccessPermissions = KEY_READ;
        readOnly.grfAccessMode = SET_ACCESS;
        readOnly.grfInheritance = NO_INHERITANCE;
        readOnly.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        readOnly.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        readOnly.Trustee.ptstrName = static_cast<LPSTR>(everyone);
        SetEntriesInAclA(1, &readOnly, nullptr, &acl);
    }
    // The key's owner may always change its access list, so unlocking works after locking.
    DWORD status = SetNamedSecurityInfoA(&key[0], SE_REGISTRY_KEY,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, acl, nullptr);
    if (acl) LocalFree(acl);
    if (everyone) FreeSid(everyone);
    if (status != ERROR_SUCCESS) std::fprintf(stderr, "registry_lock: %s %s: error %lu\n", argv[1], argv[2], status);
    return status == ERROR_SUCCESS ? 0 : 1;
}
