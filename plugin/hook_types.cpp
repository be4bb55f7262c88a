// Ties the public header's pointer types to the hooks' own declarations: a host that resolves a
// hook with GetProcAddress and the header's type calls it exactly as it is defined.
#include "plugin/plugin.h"

namespace {
template <typename A, typename B> struct SameType { static const bool value = false; };
template <typename A> struct SameType<A, A> { static const bool value = true; };
} // namespace

#define QEL_HOOK_TYPE_MATCHES(name, ordinal)                                                       \
    static_assert(SameType<decltype(&QEL_DD8##name), PFN_QEL_DD8##name>::value,                    \
                  "QEL_DD8" #name " and PFN_QEL_DD8" #name " differ");
QEL_DD8_HOOKS(QEL_HOOK_TYPE_MATCHES)
