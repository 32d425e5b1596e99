#include "platform/Display.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// Tries the X server's local socket for display `number`: the abstract name first (what servers on
// Linux listen on), then the file in /tmp/.X11-unix.
bool LocalXServerAnswers(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
        std::memcpy(addr.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
        ::close(fd);
        if (answered)
            return true;
    }
    return false;
}

// The display number of a local X display name (":0", ":1.0", "unix:2"); -1 for a display on another
// host or a name that does not read as one.
int LocalDisplayNumber(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return -1;
    const std::string_view host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return -1;
    int number = 0;
    std::size_t i = colon + 1;
    if (i >= display.size() || display[i] < '0' || display[i] > '9')
        return -1;
    for (; i < display.size() && display[i] >= '0' && display[i] <= '9'; ++i) {
        number = number * 10 + (display[i] - '0');
        if (number > 65535)
            return -1;
    }
    return number;
}

bool XDisplayReachable(const std::string& display, bool (*localXServerAnswers)(int)) {
    if (display.empty())
        return false;
    const int number = LocalDisplayNumber(display);
    return number < 0 || localXServerAnswers(number);
}

} // namespace

bool DisplayReachable(const std::string& qpaPlatform, const std::string& waylandDisplay,
                      const std::string& display, bool (*localXServerAnswers)(int)) {
    if (!qpaPlatform.empty()) {
        // The first platform of a list ("wayland;xcb") and without its options ("xcb:option").
        const std::string first = qpaPlatform.substr(0, qpaPlatform.find_first_of(";:"));
        if (first == "xcb")
            return XDisplayReachable(display, localXServerAnswers);
        if (first.rfind("wayland", 0) == 0)
            return !waylandDisplay.empty() || XDisplayReachable(display, localXServerAnswers);
        return true; // offscreen, minimal, vnc, linuxfb, eglfs, ...: nothing to reach
    }
    return !waylandDisplay.empty() || XDisplayReachable(display, localXServerAnswers);
}

bool DisplayReachable() {
    return DisplayReachable(Env("QT_QPA_PLATFORM"), Env("WAYLAND_DISPLAY"), Env("DISPLAY"),
                            LocalXServerAnswers);
}

} // namespace platform
