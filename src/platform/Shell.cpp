#include "platform/Shell.h"

#include <cstdio>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/App.h"

namespace platform {

namespace {

// "scheme:" followed by more, where the scheme is at least two characters (so a lone drive-like
// "c:" or a plain path is not mistaken for an address).
bool HasScheme(const QString& t) {
    const auto colon = t.indexOf(':');
    if (colon < 2 || colon + 1 >= t.size() || !t[0].isLetter())
        return false;
    for (qsizetype i = 1; i < colon; ++i)
        if (!t[i].isLetterOrNumber() && t[i] != '+' && t[i] != '-' && t[i] != '.')
            return false;
    return true;
}

} // namespace

bool ShellOpen(const std::string& target) {
    if (NobodyToAsk()) {
        std::fprintf(stderr, "open: %s\n", target.c_str());
        std::fflush(stderr);
        return true;
    }
    if (target.empty())
        return false;
    TApplication::Instance();
    const QString t = QString::fromStdString(target);
    // A file of that name wins over an address reading of it.
    const bool address = HasScheme(t) && !QFileInfo::exists(t);
    const QUrl url = address ? QUrl(t, QUrl::StrictMode)
                             : QUrl::fromLocalFile(QFileInfo(QDir::current(), t).absoluteFilePath());
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
