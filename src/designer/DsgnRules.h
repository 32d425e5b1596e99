#pragma once
// The window designer's rules that need no display: where a designed window opens, the element a
// palette drop adds, the rows the object inspector shows for an element, and the handler a designer
// request names (and writes into the element).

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

// The element a drop of `kind` at (x, y) adds: CONTROL with type, x, y, w = "70", h = "25" and
// text = the kind name, in this order.
std::unique_ptr<TXMLNode> NewControl(const std::string& kind, int x, int y);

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

// The handler a request with `caption` ("onClick()") names for `selection` (null when nothing is
// selected): the selection's event attribute followed by "()", or, when that is empty,
// "Ctl_" + id ("Unknown" without one) + "_" + caption, which is then written (without "()") into the
// selection's event attribute.
std::string RequestHandler(TXMLNode* selection, const std::string& caption);

// Whether RequestHandler would change `selection`.
bool RequestHandlerChanges(const TXMLNode* selection, const std::string& caption);

} // namespace dsgn
