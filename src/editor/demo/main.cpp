// scrivel-editor-demo FILE: opens a file in the code editor, with the look the IDE gives it.
// --select L1:C1-L2:C2 selects from logical line L1, column C1 to line L2, column C2 (0-based) after
// loading, which the screenshot script uses to show a selection across lines; --no-blink keeps the
// caret steady.

#include "AdvEdit.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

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
    QString file, select;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--select" && i + 1 < args.size())
            select = args[++i];
        else if (args[i] == "--no-blink")
            QApplication::setCursorFlashTime(0); // a steady caret, for screenshots
        else
            file = args[i];
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: scrivel-editor-demo [--select L1:C1-L2:C2] [--no-blink] FILE\n");
        return 2;
    }

    TAdvancedEditor editor;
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
    editor.resize(1000, 700);
    editor.setWindowTitle(QString("scrivel-editor-demo - %1").arg(QFileInfo(file).fileName()));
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
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    return app.exec();
}
