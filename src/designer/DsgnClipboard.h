#pragma once
// The designer's clipboard text: designed controls (with everything inside them) written as a small
// description document, read back, and made ready for pasting into a window: ids unique in the target
// window, handlers dropped that the target's class file does not have, and positions moved off the
// copies already lying there.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/xml/XML.h"

namespace dsgn {

// The clipboard format the designer puts beside the plain text (both hold the same document).
inline constexpr const char* kControlsMime = "application/x-scrivel-controls";
// The root element of that document.
inline constexpr const char* kControlsRoot = "ScrivelControls";

// The document holding copies of `elements` (CONTROL elements) in this order.
std::string ControlsToXml(const std::vector<const TXMLNode*>& elements);

// The CONTROL elements of such a document; empty when the text is not one (any other text, a document
// with another root, or one without controls). Children of the controls that are not CONTROL elements
// are kept as they are.
std::vector<std::unique_ptr<TXMLNode>> ControlsFromXml(const std::string& text);

// Whether the class text (PHP) declares a method of this name (letter case ignored, as PHP does).
bool ClassHasMethod(const std::string& classText, const std::string& method);

// Makes pasted controls fit `window` (the target WINDOW element): every control at any depth whose id
// is empty or used in the window or by an earlier pasted control gets the next free id of its kind
// (btn1, edt2, ...); every event attribute (on + capital letter) whose handler `hasHandler` does not
// confirm is removed.
void PrepareForPaste(std::vector<std::unique_ptr<TXMLNode>>& controls, const TXMLNode& window,
                     const std::function<bool(const std::string& handler)>& hasHandler);

// Moves pasted (top-level) controls by `step` pixels right and down, as often as needed so that no
// control of `parent` has the position of the first of them.
void OffsetForPaste(std::vector<std::unique_ptr<TXMLNode>>& controls, const TXMLNode& parent, int step = 8);

} // namespace dsgn
