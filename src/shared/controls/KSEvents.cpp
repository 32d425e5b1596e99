#include "shared/controls/KSEvents.h"

#include <QWidget>

#include "shared/controls/KSCtl.h"

std::string WndEventCode(const std::string& handler, const std::string& event,
                         std::optional<std::int64_t> detail) {
    // Inside a double-quoted PHP string a backslash, a double quote or a dollar sign would end the
    // literal or start an interpolation; escaped, the name always arrives as it was written.
    std::string literal;
    literal.reserve(handler.size());
    for (char c : handler) {
        if (c == '\\' || c == '"' || c == '$')
            literal += '\\';
        literal += c;
    }
    std::string code = "<?php A()->WndEvent(\"" + literal + "\"";
    if (event != "onClick" || detail) {
        // Event names are the kinds' own words (letters only), never outside input.
        code += ", \"" + event + "\"";
        if (detail)
            code += ", " + std::to_string(*detail);
    }
    return code + "); ?>";
}

bool RaiseControlEvent(QWidget* control, const std::string& event, std::optional<std::int64_t> detail) {
    IKSControl* ctl = QueryKSControl(control);
    if (!ctl || ks::IsDesignMode(control))
        return false;
    auto* kind = dynamic_cast<TKSControlKind*>(control);
    const std::string handler = ctl->GetAttribute(event);
    if (handler.empty() || !kind->Helper().CodeRunner())
        return false;
    // The event code may run for long and re-enter the event loop (and even remove the control): it
    // gets its own copy of the runner.
    const TCodeRunner runner = kind->Helper().CodeRunner();
    runner(WndEventCode(handler, event, detail));
    return true;
}
