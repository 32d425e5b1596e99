/*
 * Shows modal Qt dialogs for a line of text and for file paths, converting between std::string and
 * QString at the edges. Each dialog function asks NobodyToAsk() first, which outside unattended
 * mode also tries to start the QApplication, so the widget code below it runs only once one
 * exists. Both choosers pass their filter through FileFilter, which turns bar-separated pairs into
 * Qt's ";;" list.
 */
#include "platform/Dialogs.h"

#include <cstdio>

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QStringList>

#include "platform/App.h"
#include "platform/QtText.h"

namespace platform {

namespace {

void Print(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

// "*.*" is every file here, as on the desktop the patterns come from.
QString Patterns(const QString& patterns) {
    QStringList list;
    for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!p.isEmpty())
            list.push_back(p);
    }
    // Blank entries are dropped, so " ; " ends up as "*", while "*.txt; *.log" becomes "*.txt
    // *.log".
    return list.isEmpty() ? QStringLiteral("*") : list.join(QLatin1Char(' '));
}

} // namespace

std::optional<std::string> AskText(const std::string& prompt, const std::string& proposed,
                                   const std::string& caption) {
    // Current() gives the title without making a QApplication, so the caption is ready for the
    // printed line too.
    const std::string cap = caption.empty() ? TApplication::Current().Title() : caption;
    if (NobodyToAsk()) {
        Print(cap, prompt);
        return proposed;
    }
    auto& app = TApplication::Instance();
    bool ok = false;
    const QString text = QInputDialog::getText(app.MainWindow(), ToQt(cap), ToQt(prompt), QLineEdit::Normal,
                                               ToQt(proposed), &ok);
    // The flag tells a cancel from an empty line accepted with OK, which comes back as an empty
    // string.
    if (!ok)
        return std::nullopt;
    return FromQt(text);
}

std::string FileFilter(const std::string& filter) {
    const QString f = ToQt(filter).trimmed();
    if (f.isEmpty())
        return "All files (*)";
    if (!f.contains(QLatin1Char('|')))
        return FromQt(f);
    const QStringList parts = f.split(QLatin1Char('|'));
    QStringList filters;
    // "Text|*.txt;*.log|All|*.*" has four parts, so i is 0 and 2, giving "Text (*.txt *.log);;All
    // (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = Patterns(parts[i + 1]);
        const QString description = parts[i].trimmed();
        filters.push_back((description.isEmpty() ? patterns : description) + QStringLiteral(" (") + patterns +
                          QLatin1Char(')'));
    }
    // An odd count leaves a description without patterns: "Text|*.txt|Other" adds "Other (*)". A
    // closing bar leaves only a blank part, which is ignored.
    if (parts.size() % 2 == 1 && !parts.back().trimmed().isEmpty())
        filters.push_back(parts.back().trimmed() + QStringLiteral(" (*)"));
    return FromQt(filters.join(QStringLiteral(";;")));
}

std::string ChooseOpenFile(const std::string& filter, const std::string& folder) {
    if (NobodyToAsk()) {
        Print("Open", filter);
        return {};
    }
    auto& app = TApplication::Instance();
    return FromQt(QFileDialog::getOpenFileName(app.MainWindow(), QStringLiteral("Open"),
                                               folder.empty() ? QDir::currentPath() : ToQt(folder),
                                               ToQt(FileFilter(filter))));
}

std::string ChooseSaveFile(const std::string& filter, const std::string& name) {
    if (NobodyToAsk()) {
        Print("Save As", name);
        return {};
    }
    auto& app = TApplication::Instance();
    const QString proposed = ToQt(name);
    // A relative name is resolved against the working folder; an absolute path is kept.
    return FromQt(QFileDialog::getSaveFileName(
        app.MainWindow(), QStringLiteral("Save As"),
        QDir::isAbsolutePath(proposed) ? proposed : QDir::current().filePath(proposed),
        ToQt(FileFilter(filter))));
}

} // namespace platform
