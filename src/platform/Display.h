#pragma once
// Whether a widget application can be made in this process. Qt ends the process (abort) when no
// platform plugin can start, as happens with no graphical session; this check comes first, so that a
// program without a display says so and carries on without windows. Free of Qt.

#include <string>

namespace platform {

// True when the platform Qt would use has something to show windows on: a platform that needs no
// display (offscreen, minimal, vnc, linuxfb, eglfs, ...), a Wayland socket named, or an X display
// named whose local socket accepts a connection (a display on another host is taken as reachable).
bool DisplayReachable();

// The same decision from the environment's values (empty for unset) and a probe of a local X display
// number; for tests.
bool DisplayReachable(const std::string& qpaPlatform, const std::string& waylandDisplay,
                      const std::string& display, bool (*localXServerAnswers)(int displayNumber));

} // namespace platform
