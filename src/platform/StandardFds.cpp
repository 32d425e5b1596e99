#include "platform/StandardFds.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

int OpenClosedStandardFds() {
    int opened = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() returns the lowest free number, which is this one: the lower ones are open by now.
        const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got == -1) {
            continue;
        }
        if (got != fd) {
            // Cannot happen while the lower numbers are open; keep the descriptor table tidy anyway.
            dup2(got, fd);
            close(got);
        }
        ++opened;
    }
    return opened;
}

} // namespace platform
