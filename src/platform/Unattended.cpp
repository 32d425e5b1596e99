/*
 * Only the exact value "1" counts; "true" or "01" do not.
 */
#include "platform/Unattended.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool IsUnattended() {
    const char* v = std::getenv("SCRIVEL_UNATTENDED");
    return v && std::strcmp(v, "1") == 0;
}

} // namespace platform
