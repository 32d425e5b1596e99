// scrivel-editor-demo FILE: opens a file in the code editor, with the look the IDE gives it.
// --select L1:C1-L2:C2 selects from logical line L1, column C1 to line L2, column C2 (0-based) after
// loading, which the screenshot script uses to show a selection across lines; --no-blink keeps the
// caret steady.
// --complete L:C puts the caret on logical line L, column C with PHP completion on (identifiers of the
// file itself, of the script library folder given with --library DIR, and the engine's functions) and
// opens the identifier list there. --find TEXT opens the find bar under the editor, marks every match
// and selects the first one; --replace WITH opens it with the replace row.

#include "editor/completion/PhpCompletion.h"
#include "editor/search/FindBar.h"
#include "editor/view/AdvEdit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Selects from (line1, col1) to (line2, col2), logical positions, and leaves the caret at the end.
void SelectLines(TAdvancedEditor& editor, int line1, int col1, int line2, int col2) {
    TAdvLines& lines = editor.Lines();
    if (lines.Count() == 0)
        return;
    auto cell = [&](int line, int col) {
        line = std::clamp(line, 0, lines.Count() - 1);
        return lines.LineColToRowCol(line, std::clamp(col, 0, lines.LineLength(line)));
    };
    const TCellPos a = cell(line1, col1), b = cell(line2, col2);
    TAdvEditorCore& core = editor.Core();
    core.MoveCaret(a.Col, a.Row);
    core.ExtendSelection(a.Col, a.Row);
    core.ExtendSelection(b.Col, b.Row);
    core.MoveCaret(b.Col, b.Row);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString file, select, complete, library, find, replace;
    bool withReplace = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--select" && i + 1 < args.size())
            select = args[++i];
        else if (args[i] == "--complete" && i + 1 < args.size())
            complete = args[++i];
        else if (args[i] == "--library" && i + 1 < args.size())
            library = args[++i];
        else if (args[i] == "--find" && i + 1 < args.size())
            find = args[++i];
        else if (args[i] == "--replace" && i + 1 < args.size()) {
            replace = args[++i];
            withReplace = true;
        } else if (args[i] == "--no-blink")
            QApplication::setCursorFlashTime(0); // a steady caret, for screenshots
        else
            file = args[i];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr,
                     "usage: scrivel-editor-demo [--select L1:C1-L2:C2] [--complete L:C [--library DIR]] "
                     "[--find TEXT [--replace WITH]] [--no-blink] FILE\n");
        return 2;
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window); // owned by the window, like the widgets below
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* editorWidget = new TAdvancedEditor(&window);
    TAdvancedEditor& editor = *editorWidget;
    auto* findBar = new TFindBar(&window, editorWidget);
    layout->addWidget(editorWidget);
    layout->addWidget(findBar);
    // The look the IDE gives its editor.
    editor.SetColor(clSilver);
    QFont font("Courier New", 12);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(true);
    editor.setFont(font);
    editor.SetFontColor(clBlack);
    editor.SetSelColor(0x999999);
    editor.SetSelTextColor(clBlack);
    editor.SetMarginColor(clGray);
    editor.SetBorderStyle(TBorderStyle::None);
    editor.SetGutterWidth(20);
    editor.SetGutterColor(clSilver);
    window.resize(1000, 700);
    window.setWindowTitle(QString("scrivel-editor-demo - %1").arg(QFileInfo(file).fileName()));
    try {
        editor.LoadFromFile(file.toLocal8Bit().toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), e.what());
        return 1;
    }
    if (!select.isEmpty()) {
        int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
        if (std::sscanf(select.toLatin1().constData(), "%d:%d-%d:%d", &l1, &c1, &l2, &c2) == 4)
            SelectLines(editor, l1, c1, l2, c2);
    }
    window.show();
    window.activateWindow();
    editor.setFocus();
    if (!complete.isEmpty()) {
        int line = 0, col = 0;
        if (std::sscanf(complete.toLatin1().constData(), "%d:%d", &line, &col) == 2) {
            std::vector<TIdentifierSource> sources{TIdentifierSource::Php(file.toLocal8Bit().toStdString())};
            if (!library.isEmpty())
                sources.push_back(TIdentifierSource::Library(library.toLocal8Bit().toStdString()));
            sources.push_back(TIdentifierSource::Engine());
            SetupPhpCompletion(editor, sources);
            QTimer::singleShot(300, &editor, [&editor, line, col] {
                TAdvLines& lines = editor.Lines();
                const int l = std::clamp(line, 0, std::max(0, lines.Count() - 1));
                const TCellPos c = lines.LineColToRowCol(l, std::clamp(col, 0, lines.LineLength(l)));
                editor.Core().MoveCaret(c.Col, c.Row);
                editor.ExecuteCommand(ecCompleteIdentifier);
            });
        }
    }
    if (!find.isEmpty()) {
        QTimer::singleShot(300, findBar, [findBar, find, replace, withReplace] {
            if (withReplace)
                findBar->OpenReplace();
            else
                findBar->OpenFind();
            findBar->FindEdit()->setText(find);
            findBar->ReplaceEdit()->setText(replace);
            findBar->FindNext();
        });
    }
    return app.exec();
}
