#pragma once
// Win32WndBones: top-level windows made from attribute arrays, shown and hidden by scripts, with fade
// animations. The windows live until the process ends (the class owns them); closing one only hides it.

#include <QPointer>
#include <vector>

#include "KMC.h"

class TKSWindow;
class QWidget;

namespace runtime {

class TKMC_Win32Wnd final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    ~TKMC_Win32Wnd() override;
    void DefineMethods() override;
    std::string GetName() const override { return "Win32WndBones"; }
    // "visible": "0" hides the window, any other text shows it; others are ignored.
    bool SetProp(const std::string& name, const std::string& value) override;

    // Default duration of FadeIn and FadeOut without an argument, in milliseconds.
    static constexpr int kDefaultFadeMs = 300;

private:
    void FadeIn();
    void FadeOut();
    void InternalCreate();
    void GetVisible();
    int FadeDuration() const;

    // Every window made by scripts; windows that something else freed are skipped at the end.
    std::vector<QPointer<TKSWindow>> windows_;
};

// Shows (`in`) or hides the window with an opacity animation of `ms` milliseconds that dispatches
// events while it runs and returns when it has finished. The window ends fully opaque.
void FadeWindow(QWidget* window, bool in, int ms);

} // namespace runtime
