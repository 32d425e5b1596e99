/*
 * Turns the runtime's window requests into calls on the platform layer, Qt's clipboard and event
 * loop, and the runtime's own window helpers. A host obtains the module from scrivel_gui_open,
 * which compares interface versions before it constructs anything, and then works through
 * IGuiModule. Windows are addressed by 64-bit handles that the process-wide handle registry
 * resolves, so the module keeps no table of them. Its one piece of state is the application object
 * it may own.
 */
#include "runtime/gui/GuiModule.h"

#include <QApplication>
#include <QClipboard>

#include "platform/App.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialog.h"
#include "platform/Handles.h"
#include "platform/MsgBox.h"
#include "platform/Shell.h"
#include "runtime/classes/KMC_Win32Ctl.h"
#include "runtime/classes/KMC_Win32Wnd.h"
#include "runtime/gui/Debug.h"
#include "runtime/gui/GuiApp.h"
#include "shared/controls/KSCtl.h"
#include "shared/files/SysFuncs.h"

namespace runtime {

namespace {

// IsText decides which member is read; the other one is ignored.
platform::MsgParam ToParam(const TRawArg& arg) {
    if (arg.IsText) {
        return arg.Text;
    }
    return arg.Number;
}

// DefineMethods runs on the finished object, after its constructor, and before the caller takes
// ownership, so a class is not handed over without its methods.
template <class T> std::unique_ptr<TKestrumClass> MakeClass(TKestrumClasses& owner) {
    auto cls = std::make_unique<T>(owner);
    cls->DefineMethods();
    return cls;
}

} // namespace

TGuiModule::TGuiModule(int* argc, char** argv) {
    // Qt allows one application object per process. When one exists already, app_ stays empty and
    // the destructor leaves that object alone.
    if (argc != nullptr && !platform::TApplication::Exists()) {
        app_ = std::make_unique<platform::TApplication>(*argc, argv, platform::TAppStart::OnFirstUse);
    }
}

// Defined here because the header merely forward-declares TApplication, and unique_ptr needs the
// complete type to delete it.
TGuiModule::~TGuiModule() = default;

void TGuiModule::SetTitle(const std::string& title) {
    platform::TApplication::Current().SetTitle(title);
}

void TGuiModule::ShowMessage(const std::string& text, const std::string& caption) {
    platform::ShowMessage(text, caption);
}

void TGuiModule::ProcessMessages() {
    // Control events dispatched here run their PHP code nested in this call.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

bool TGuiModule::NoScriptWindowVisible() {
    // The qualification matters: the bare name would find this member and recurse without end.
    // AttachDebugConsole needs it for the same reason.
    return runtime::NoScriptWindowVisible();
}

std::string TGuiModule::BrowseForFolder(const std::string& initial) {
    // A modal dialog: control events of the script's windows may run nested in it.
    return EnsureGuiApplication() ? platform::ChooseFolder(BrowsePreselection(initial)) : std::string();
}

// The dialogs are modal: control events of the script's windows may run nested in them.
bool TGuiModule::Confirm(const std::string& text, const std::string& caption) {
    return platform::AskYesNo(text, caption);
}

std::optional<std::string> TGuiModule::Prompt(const std::string& text, const std::string& proposed,
                                              const std::string& caption) {
    return platform::AskText(text, proposed, caption);
}

std::string TGuiModule::OpenFileDialog(const std::string& filter, const std::string& folder) {
    return platform::ChooseOpenFile(filter, folder);
}

std::string TGuiModule::SaveFileDialog(const std::string& filter, const std::string& name) {
    return platform::ChooseSaveFile(filter, name);
}

void TGuiModule::SetClipboardText(const std::string& text) {
    // Without a GUI application the text is dropped silently.
    if (EnsureGuiApplication()) {
        QApplication::clipboard()->setText(ks::ToQt(text), QClipboard::Clipboard);
    }
}

std::string TGuiModule::ClipboardText() {
    // An empty result can mean an empty clipboard, one without text, or no GUI application.
    return EnsureGuiApplication() ? ks::FromQt(QApplication::clipboard()->text(QClipboard::Clipboard))
                                  : std::string();
}

void TGuiModule::ShellOpen(const std::string& target) {
    // The shell reports its own failure; the script is not told.
    platform::ShellOpen(target);
}

std::int64_t TGuiModule::SendMessage(std::int64_t handle, int msg, const TRawArg& wParam,
                                     const TRawArg& lParam) {
    // The two parameters are converted independently, so one message may carry a number in wParam
    // and text in lParam.
    return platform::THandleRegistry::Instance().SendMessage(handle, msg, ToParam(wParam), ToParam(lParam));
}

bool TGuiModule::SetWindowText(std::int64_t handle, const std::string& text) {
    return platform::THandleRegistry::Instance().SetWindowText(handle, text);
}

void TGuiModule::SetWindowPos(std::int64_t handle, int x, int y) {
    platform::THandleRegistry::Instance().SetWindowPos(handle, x, y);
}

void TGuiModule::SetWindowSize(std::int64_t handle, int width, int height) {
    platform::THandleRegistry::Instance().SetWindowSize(handle, width, height);
}

std::unique_ptr<TKestrumClass> TGuiModule::CreateClass(const std::string& name, TKestrumClasses& owner) {
    if (ascii::SameText(name, "Win32WndBones")) {
        return MakeClass<TKMC_Win32Wnd>(owner);
    }
    if (ascii::SameText(name, "Win32CtlBones")) {
        return MakeClass<TKMC_Win32Ctl>(owner);
    }
    // No error is raised here: null tells the caller that this module has no class of that name.
    return nullptr;
}

void TGuiModule::AttachDebugConsole(TPHPCore& core) {
    runtime::AttachDebugConsole(core);
}

} // namespace runtime

// The module's entry point (see TGuiOpenFunc).
extern "C" __attribute__((visibility("default"))) runtime::IGuiModule*
scrivel_gui_open(int* argc, char** argv, int apiVersion) {
    // The versions must be equal, not just compatible: the caller uses the object through virtual
    // calls, which need the same interface layout on both sides.
    if (apiVersion != runtime::kGuiApiVersion) {
        return nullptr;
    }
    // Ownership passes to the caller as a raw pointer; nothing here keeps a reference to it.
    return new runtime::TGuiModule(argc, argv);
}
