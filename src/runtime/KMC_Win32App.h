#pragma once
// Win32AppBones: the application as scripts see it: the message pump, the program's path, resources
// and the application title.

#include "KMC.h"

class TKSWindow;

namespace runtime {

class TKMC_Win32App final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    void DefineMethods() override;
    std::string GetName() const override { return "Win32AppBones"; }
    // "title" sets the application title (the caption of every message box); others are ignored.
    void SetProp(const std::string& name, const std::string& value) override;

private:
    void ProcessMessages();
    void AllWindowsHidden();
    void GetExeName();
    void GetExePath();
    void GetResource();
};

// Makes sure the process has its widget application (the runtime may start without one) and that it
// carries the program's icon, which every window of the program then shows. False when no widget
// application can exist in this process.
bool EnsureGuiApplication();

// True when no window made by a script (a TKSWindow without a parent) is visible.
bool NoScriptWindowVisible();

} // namespace runtime
