/*
 * Lets scripts write and read the system clipboard as text. Both methods first ensure the GUI
 * application; when that fails, Set changes nothing and Get still returns a string, an empty one.
 */
#include "KMC_ClipBoard.h"

#include <QApplication>
#include <QClipboard>

#include "KMC_Win32App.h"
#include "KSCtl.h"

namespace runtime {

void TKMC_Clipboard::DefineMethods() {
    AddMethod("Set", [this] { Set(); });
    AddMethod("Get", [this] { Get(); });
}

void TKMC_Clipboard::Set() {
    const std::string text = GetArgString(0);
    if (EnsureGuiApplication()) {
        QApplication::clipboard()->setText(ks::ToQt(text), QClipboard::Clipboard);
    }
}

void TKMC_Clipboard::Get() {
    std::string text;
    if (EnsureGuiApplication()) {
        text = ks::FromQt(QApplication::clipboard()->text(QClipboard::Clipboard));
    }
    ReturnString(text);
}

} // namespace runtime
