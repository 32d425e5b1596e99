#include "runtime/gui/GuiApp.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "platform/App.h"
#include "runtime/gui/GuiLink.h"
#include "shared/controls/KSWnd.h"
#include "shared/progdata/LoaderIcon.h"

namespace runtime {

bool EnsureGuiApplication() {
    if (QCoreApplication::instance() == nullptr) {
        platform::TApplication::Instance();
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return false;
    }
    if (QApplication::windowIcon().isNull()) {
        // The icon image is read from the program file as mapped (the loader's, not this module's),
        // so a built program shows the icon of its project.
        const QImage icon = loadericon::IconToImage(gui::ProgramIconBytes());
        if (!icon.isNull()) {
            QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        }
    }
    return true;
}

bool NoScriptWindowVisible() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return true;
    }
    // Only the program's own windows count: message boxes, tool tips and the debug console do not
    // keep a program alive.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TKSWindow*>(w) != nullptr && w->isVisible()) {
            return false;
        }
    }
    return true;
}

} // namespace runtime
