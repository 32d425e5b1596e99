#pragma once
// Soft checks of internal invariants. SCRIVEL_SOFT_CHECK(cond, what) is true when cond holds. When it
// does not, it writes one diagnostics line "[!] internal check failed: what (file:line)" to standard
// error and then either recovers (the expression is false, the caller carries on or repairs) or, in a
// build with sanitizers, aborts, so that a broken invariant fails the test or fuzz run that met it.

#include "shared/text/Diag.h"

#include <cstdlib>
#include <string>

// Sanitizer builds: the build defines SCRIVEL_SANITIZE_BUILD; compilers that say so themselves
// count too.
#if defined(SCRIVEL_SANITIZE_BUILD) || defined(__SANITIZE_ADDRESS__)
#define SCRIVEL_SOFT_CHECK_ABORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIVEL_SOFT_CHECK_ABORTS 1
#endif
#endif
#ifndef SCRIVEL_SOFT_CHECK_ABORTS
#define SCRIVEL_SOFT_CHECK_ABORTS 0
#endif

namespace softcheck {

// Whether a failed check ends the process.
inline constexpr bool kAborts = SCRIVEL_SOFT_CHECK_ABORTS != 0;

// Reports a failed check; returns false (or aborts, see kAborts).
[[gnu::cold, gnu::noinline]] inline bool Failed(const char* what, const char* file, int line) {
    WriteDiagLine("[!] internal check failed: " + std::string(what) + " (" + file + ":" +
                  std::to_string(line) + ")");
    if constexpr (kAborts)
        std::abort();
    return false;
}

} // namespace softcheck

#define SCRIVEL_SOFT_CHECK(cond, what)                                                                       \
    (static_cast<bool>(cond) ? true : ::softcheck::Failed((what), __FILE__, __LINE__))
