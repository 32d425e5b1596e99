#pragma once
// Text crossing between our std::string (UTF-8) and Qt's QString.

#include <string>

#include <QString>

namespace platform {

inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace platform
