#pragma once
// Events of controls and windows: the PHP text that raises one (it calls A()->WndEvent) and raising a
// control's event through its code runner. A Button's click is the first such event; the other kinds,
// the windows, their timers and their menus raise theirs the same way.

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

// The PHP text that raises `event` for `handler`. onClick gives the form a Button has always handed
// over, <?php A()->WndEvent("handler"); ?>; any other event adds its name and, when given, a number
// that says which item or timer it concerns: <?php A()->WndEvent("handler", "onCheck", 3); ?>. The
// handler is written as a PHP string literal, so it arrives exactly as it was set.
std::string WndEventCode(const std::string& handler, const std::string& event,
                         std::optional<std::int64_t> detail = std::nullopt);

// Raises `event` ("onClick", "onChange", ...) of a control made by the factory: when its attribute of
// that name is not empty, it has a code runner and it is not in design mode, the runner gets the event
// text. True when the text was run.
bool RaiseControlEvent(QWidget* control, const std::string& event,
                       std::optional<std::int64_t> detail = std::nullopt);
