#pragma once
// The widget application as the window side of the runtime uses it.

namespace runtime {

// Makes sure the process has its widget application (the runtime may start without one) and that it
// carries the program's icon, which every window of the program then shows. False when no widget
// application can exist in this process.
bool EnsureGuiApplication();
// True when no window made by a script (a TKSWindow without a parent) is visible.
bool NoScriptWindowVisible();

} // namespace runtime
