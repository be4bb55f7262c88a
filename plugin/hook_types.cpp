// Ties the public header's pointer types to the hooks' own declarations: a host that resolves a
// hook with GetProcAddress and the header's type calls it exactly as it is defined.
#include "plugin/plugin.h"

namespace {
template <typename A, typename B> struct SameType { static const bool value = false; };
template <typename A> struct SameType<A, A> { static const bool value = true; };
} // namespace

#define QEL_HOOK_TYPE_MATCHES(hook) \
    static_assert(SameType<decltype(&hook), PFN_##hook>::value, #hook " and PFN_" #hook " differ")

QEL_HOOK_TYPE_MATCHES(QEL_DD8PostInitialize);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PreDeinitialize);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PreStart);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PostStart);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PreQueue);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PostQueue);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PreDisplay);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PostDisplay);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PrePause);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PostPause);
QEL_HOOK_TYPE_MATCHES(QEL_DD8Configure);
QEL_HOOK_TYPE_MATCHES(QEL_DD8InterlaceStart);
QEL_HOOK_TYPE_MATCHES(QEL_DD8InterlaceStop);
QEL_HOOK_TYPE_MATCHES(QEL_DD8InterlaceReversed);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PreDisplayRect);
QEL_HOOK_TYPE_MATCHES(QEL_DD8PostInitializeEx);
