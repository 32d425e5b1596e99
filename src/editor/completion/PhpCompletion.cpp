// Setting a code editor's completion up for PHP files.

#include "editor/completion/PhpCompletion.h"

#include "editor/completion/Completion.h"
#include "editor/core/AECmd.h"
#include "editor/view/AEKeys.h"
#include "editor/view/AdvEdit.h"

#include <algorithm>

namespace {
// Looks the key up first, so setting the same editor up again does not add the binding twice.
void Bind(TKeyboard& keys, std::uint16_t command, std::uint16_t key, std::uint8_t shift) {
    if (keys.Lookup(key, shift) != command)
        keys.AddKey(command, key, shift);
}
} // namespace

void SetupPhpCompletion(TAdvancedEditor& editor, const std::vector<TIdentifierSource>& sources) {
    SetupPhpCompletion(editor, CollectIdentifiers(sources));
}

void SetupPhpCompletion(TAdvancedEditor& editor, const TIdentifierCollector& identifiers) {
    TCompletion& c = editor.Completion();
    // An open list draws its rows from the engine's items, so it is closed before the entries are
    // replaced.
    c.Close(false);
    // The engine splits entries into fields by this separator, so it must match the one the
    // identifiers and templates are joined with.
    c.Separator = kCompletionSeparator;
    c.SetIdentifiers(identifiers.Identifiers(kCompletionSeparator));
    c.SetTemplates(DefaultTemplates(kCompletionSeparator));
    // Sizes only grow: a line height of 18 raises an ItemHeight of 16 to 20 but leaves 24 alone.
    c.ItemHeight = std::max(c.ItemHeight, editor.LineHeight() + 2);
    c.DropDownCount = 10;
    c.DropDownWidth = std::max(c.DropDownWidth, 60 * editor.CharWidth());
    c.Enabled = true;
    // The keys go before the defaults' bindings of the same keys (there are none).
    Bind(editor.Keyboard(), ecCompleteIdentifier, vk::Space, ssCtrl);
    Bind(editor.Keyboard(), ecCompleteTemplate, 'J', ssCtrl);
}

void RefreshCompletionIdentifiers(TAdvancedEditor& editor, const TIdentifierCollector& identifiers) {
    TCompletion& c = editor.Completion();
    // Joins with the separator already set; templates, sizes and keys stay as they are.
    c.SetIdentifiers(identifiers.Identifiers(c.Separator));
}

void DisableCompletion(TAdvancedEditor& editor) {
    TCompletion& c = editor.Completion();
    // Closes before emptying the lists. The key bindings remain.
    c.Close(false);
    c.Enabled = false;
    c.SetIdentifiers({});
    c.SetTemplates({});
    c.SetAutoChange({});
}
