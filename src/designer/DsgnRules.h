#pragma once
// The window designer's rules that need no display: where a designed window opens, the element a
// palette drop adds (its size and its unique id), the rows the object inspector shows for an element
// (and which of them are yes/no), and the handler a designer request names (and writes into the
// element).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/xml/XML.h"

namespace dsgn {

struct TBounds {
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    bool operator==(const TBounds&) const = default;
};

// The place of a WINDOW on the designer surface: its x, y, w, h when all four are integers, otherwise
// 10, 10, 320, 240 for all four.
TBounds WindowBounds(const TXMLNode& window);

// The size a dropped control of `kind` takes: the `w` and `h` of the kind's definition (found in
// `definitions`, the root of the property definition file, may be null), each where it is an integer
// above 0, otherwise 70 by 25.
TBounds DropSize(const TXMLNode* definitions, const std::string& kind);

// The short prefix of the ids the designer gives new controls of `kind` (letter case ignored): btn for
// Button, edt for Input, ...; for a kind it does not know, the kind name's letters and digits in lower
// case ("ctl" when there are none).
std::string IdPrefix(const std::string& kind);

// True when an element below `window` (at any depth) other than `except` (may be null) has this id
// (letter case ignored, as the handler names made from ids are PHP method names).
bool IdTaken(const TXMLNode& window, const std::string& id, const TXMLNode* except = nullptr);

// The first of prefix1, prefix2, ... that no element below `window` has as its id.
std::string UniqueId(const TXMLNode& window, const std::string& prefix);

// The window element a control element belongs to: its ancestor that is a child of the description's
// root (the element itself when it has no such ancestor).
const TXMLNode& WindowOf(const TXMLNode& element);

// The element a drop of `kind` adds: CONTROL with type, id, x, y, w, h and text = the kind name, in
// this order.
std::unique_ptr<TXMLNode> NewControl(const std::string& kind, const std::string& id, int x, int y, int w = 70,
                                     int h = 25);

// Rows whose value is yes or no: how the inspector shows them as check boxes.
enum class TFlagRow {
    None,      // free text
    OnlyOne,   // yes exactly when the value is "1" (multiline, password, ...)
    AllButZero // no exactly when the value is "0" (a window's sizeable and sysframe)
};
TFlagRow FlagRow(const TXMLNode& element, const std::string& key);
// Whether a flag row's value means yes.
bool FlagValue(TFlagRow kind, const std::string& value);

// True for the element of a designed window: its name is exactly WINDOW (letter case counts).
bool IsWindowElement(const TXMLNode& element);

// The kind an element shows in the inspector: "Window" for a WINDOW element, otherwise its `type`.
std::string InspectorKind(const TXMLNode& element);

// The inspector's rows for an element: "TAG" with the element's name, then "type", then the attribute
// names of the kind's definition (found in `definitions`, the root of the property definition file,
// may be null) in their order with the element's values where it has them (empty otherwise), then every
// other attribute of the element in its order.
std::vector<std::pair<std::string, std::string>> InspectorRows(const TXMLNode& element,
                                                               const TXMLNode* definitions);

// The key of the row that heads the inspector's Events section.
inline constexpr const char* kEventsHeader = "Events";

// The inspector's rows in two sections: InspectorRows without the events, then, when the kind has
// any, the kEventsHeader row (empty value) and one row per event of EventsOf with the element's
// handler for it.
std::vector<std::pair<std::string, std::string>> InspectorSections(const TXMLNode& element,
                                                                   const TXMLNode* definitions);

// The rows several elements have in common (keys compared ignoring case): the first element's
// sections keeping only keys every other element has among its sections too, each value kept where
// all of them agree and empty otherwise. The first element alone gives its own sections.
std::vector<std::pair<std::string, std::string>> CommonSections(const std::vector<const TXMLNode*>& elements,
                                                                const TXMLNode* definitions);

// The handler a request with `caption` ("onClick()") names for `selection` (null when nothing is
// selected): the selection's event attribute followed by "()", or, when that is empty,
// "Ctl_" + id ("Unknown" without one) + "_" + caption, which is then written (without "()") into the
// selection's event attribute.
std::string RequestHandler(TXMLNode* selection, const std::string& caption);

// Whether an attribute names an event: "on" followed by a capital letter (onClick, onChange, ...).
bool IsEventName(const std::string& name);

// The events of an element's kind: the event attributes of the kind's definition (in `definitions`,
// may be null) in their order, then the element's own event attributes the definition does not name.
std::vector<std::string> EventsOf(const TXMLNode& element, const TXMLNode* definitions);

// The caption of an event's handler request ("onChange" -> "onChange()").
inline std::string EventCaption(const std::string& event) {
    return event + "()";
}

// Whether RequestHandler would change `selection`.
bool RequestHandlerChanges(const TXMLNode* selection, const std::string& caption);

} // namespace dsgn
