#pragma once
// Completion for PHP files in a code editor: the setup the IDE applies to an editor that shows a PHP
// file (identifiers with descriptions, the stock templates, the keys), and switching it off again.

#include "editor/completion/CompletionData.h"

#include <vector>

class TAdvancedEditor;

// The separator of the entries that SetupPhpCompletion gives the engine: a TAB, which neither
// descriptions (parameter lists with default values hold '=') nor template bodies contain.
inline constexpr char32_t kCompletionSeparator[] = U"\t";

// Turns completion on: the identifiers of the sources (CollectIdentifiers), the stock templates, list
// rows as high as the editor's lines and as wide as suits the descriptions, and the keys Ctrl+Space
// (identifiers) and Ctrl+J (templates). Calling it again refreshes the identifiers.
void SetupPhpCompletion(TAdvancedEditor& editor, const std::vector<TIdentifierSource>& sources);
// The same with identifiers already collected (one collection shared by several editors).
void SetupPhpCompletion(TAdvancedEditor& editor, const TIdentifierCollector& identifiers);
// Replaces the identifiers only (after files were saved), keeping everything else.
void RefreshCompletionIdentifiers(TAdvancedEditor& editor, const TIdentifierCollector& identifiers);
// Back to the editor's defaults: Enabled false and empty lists, so that nothing ever opens.
void DisableCompletion(TAdvancedEditor& editor);
