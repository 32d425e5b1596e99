#pragma once
// The one QApplication of a Qt test program (tests run with QT_QPA_PLATFORM=offscreen). Linking
// scrivel_testkit_qt registers a global test environment that makes it before the first test and
// destroys it after the last, before Qt's own static objects go.

#include <QApplication>

namespace kit {

// The program's application object (made on first use when there is none yet).
QApplication& QtApp();

} // namespace kit
