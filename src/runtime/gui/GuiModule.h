#pragma once
// The window side of the runtime (see GuiLink.h): Qt's widgets behind the IGuiModule interface.

#include <memory>

#include "runtime/gui/GuiLink.h"

namespace platform {
class TApplication;
}

namespace runtime {

class TGuiModule final : public IGuiModule {
public:
    // With the program's arguments it owns the application object made from them (the loader, whose
    // main makes none); without them it uses the process's (tests).
    TGuiModule(int* argc, char** argv);
    ~TGuiModule() override;
    TGuiModule(const TGuiModule&) = delete;
    TGuiModule& operator=(const TGuiModule&) = delete;

    void SetTitle(const std::string& title) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ProcessMessages() override;
    bool NoScriptWindowVisible() override;
    std::string BrowseForFolder(const std::string& initial) override;
    bool Confirm(const std::string& text, const std::string& caption) override;
    std::optional<std::string> Prompt(const std::string& text, const std::string& proposed,
                                      const std::string& caption) override;
    std::string OpenFileDialog(const std::string& filter, const std::string& folder) override;
    std::string SaveFileDialog(const std::string& filter, const std::string& name) override;
    void SetClipboardText(const std::string& text) override;
    std::string ClipboardText() override;
    void ShellOpen(const std::string& target) override;
    std::int64_t SendMessage(std::int64_t handle, int msg, const TRawArg& wParam,
                             const TRawArg& lParam) override;
    bool SetWindowText(std::int64_t handle, const std::string& text) override;
    void SetWindowPos(std::int64_t handle, int x, int y) override;
    void SetWindowSize(std::int64_t handle, int width, int height) override;
    std::unique_ptr<TKestrumClass> CreateClass(const std::string& name, TKestrumClasses& owner) override;
    void AttachDebugConsole(TPHPCore& core) override;

private:
    std::unique_ptr<platform::TApplication> app_;
};

} // namespace runtime
