// Shell command lines for tests.

#include "kit/Shell.h"

#include <cstdlib>

#include <sys/wait.h>

namespace kit {

std::string Quote(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the text, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status == -1 || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}

} // namespace kit
