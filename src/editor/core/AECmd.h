#pragma once
// Command numbers of the code editor. 0..255 insert (or overwrite) that character; the others move
// the caret, select, edit, use the clipboard, undo, scroll, set bookmarks and play macros.

constexpr int ecNone = 0;
constexpr int ecLastChar = 255;
// Not a command of its own: in a recorded macro it announces a typed character above 255, which
// follows as two more commands, the low and the high 16 bits of its code point.
constexpr int ecChar = 256;

constexpr int ecLeft = 257;
constexpr int ecUp = 258;
constexpr int ecRight = 259;
constexpr int ecDown = 260;
constexpr int ecSelLeft = 265;
constexpr int ecSelUp = 266;
constexpr int ecSelRight = 267;
constexpr int ecSelDown = 268;
constexpr int ecWordLeft = 269;
constexpr int ecWordRight = 270;
constexpr int ecSelWordLeft = 271;
constexpr int ecSelWordRight = 272;
constexpr int ecSelectWord = 273;
constexpr int ecPageTop = 274;
constexpr int ecPageBottom = 275;
constexpr int ecPageUp = 276;
constexpr int ecPageDown = 277;
constexpr int ecSelPageUp = 278;
constexpr int ecSelPageDown = 279;
constexpr int ecLineStart = 280;
constexpr int ecLineEnd = 281;
constexpr int ecEditorTop = 282;
constexpr int ecEditorBottom = 283;
constexpr int ecSelLineStart = 284;
constexpr int ecSelLineEnd = 285;
constexpr int ecSelEditorTop = 286;
constexpr int ecSelEditorBottom = 287;
constexpr int ecSelectAll = 288;
constexpr int ecScrollUp = 289;
constexpr int ecScrollDown = 290;

constexpr int ecLineBreak = 357;
constexpr int ecBackspace = 358;
constexpr int ecDeleteChar = 359;
constexpr int ecToggleMode = 360;
constexpr int ecTab = 361;
constexpr int ecBackTab = 362; // no key: unindents a selection, else moves to the next tab stop
constexpr int ecBlockIndent = 363;
constexpr int ecBlockUnindent = 364;
constexpr int ecDeleteSelection = 367;
constexpr int ecCopy = 368;
constexpr int ecCut = 369;
constexpr int ecPaste = 370;
constexpr int ecDeleteLine = 371;
constexpr int ecDeleteWord = 372;
constexpr int ecUpperCase = 373;
constexpr int ecLowerCase = 374;
constexpr int ecToggleCase = 375;
constexpr int ecUndo = 376;
constexpr int ecRedo = 377;
constexpr int ecBeginGroup = 378;
constexpr int ecEndGroup = 379;
constexpr int ecBeginUpdate = 380;
constexpr int ecEndUpdate = 381;
constexpr int ecToggleBookmark0 = 382; // ..391 for bookmarks 0..9
constexpr int ecToggleBookmark9 = 391;
constexpr int ecGotoBookmark0 = 392; // ..401 for bookmarks 0..9
constexpr int ecGotoBookmark9 = 401;
constexpr int ecCompleteIdentifier = 402;
constexpr int ecCompleteTemplate = 403;
constexpr int ecRecordMacro = 404;
constexpr int ecPlayMacro = 405;
constexpr int ecDeleteWordLeft = 472;
constexpr int ecScrollPageUp = 473;
constexpr int ecScrollPageDown = 474;
constexpr int ecDuplicateLine = 475; // a copy of the caret's line below it; the caret goes with it
constexpr int ecToggleComment = 476; // line comments on or off for the selected lines (or the caret's)
