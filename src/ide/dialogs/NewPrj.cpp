/*
 * Turns a typed title into a new project folder filled from a template, and provides the dialog
 * that asks for that title. CreateProjectFolder derives a folder name, finds a free variant of it,
 * copies the template's files and then hands the copy to FillNewProject. That step reads the
 * template's own title from the copied project file before storing the new one, since the old
 * title is the search text for the other files. Each of those files is searched with the title
 * escaped the way that kind of file writes it. The dialog only supplies text and creates nothing
 * on disk.
 */
#include "ide/dialogs/NewPrj.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/app/DiskCopy.h"
#include "ide/project/KestrumIni.h"
#include "shared/files/SafeSave.h"
#include "shared/text/AsciiText.h"
#include "shared/xml/XML.h"

namespace fs = std::filesystem;

std::string ProjectFolderName(const std::string& title) {
    std::string name = title;
    // strchr also finds the terminating NUL of its search string, so a NUL character in the title
    // has to be excluded explicitly. For example "A/B: C" becomes "A_B_ C".
    for (char& c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0')
            c = '_';
    return name;
}

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would not end.
    if (from.empty())
        return text;
    // The search resumes after the inserted text, so a replacement that contains the search text
    // is not replaced again: "App" to "My App" gives "My App" once.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The text as the inside of a double-quoted PHP string.
std::string PhpString(const std::string& text) {
    std::string out;
    // A backslash goes before each character with a meaning inside double quotes, so a quote
    // cannot end the string and "$" cannot start a variable: Cost $5 becomes Cost \$5.
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$')
            out += '\\';
        out += c;
    }
    return out;
}

// Rewrites a file of the new project through `edit`; a missing or unwritable file is left alone.
template <typename TEdit> void EditFile(const std::string& path, TEdit edit) {
    std::string text;
    if (!ReadWholeFile(path, text))
        return;
    const std::string changed = edit(text);
    if (changed != text)
        WriteFileAtomically(path, changed);
}

} // namespace

void FillNewProject(const std::string& folder, const std::string& name, const std::string& titleIn) {
    const std::string title = titleIn.find_first_not_of(" \t") == std::string::npos ? name : titleIn;
    TKestrumINI store;
    const std::string projectFile = folder + name + ".ksp";
    std::string text;
    if (!ReadWholeFile(projectFile, text))
        return;
    store.LoadFromString(text);
    // Both values are read before the title is overwritten; afterwards the template's title would
    // be gone from the store.
    const std::string templateTitle = store.ValueOf("Project.Title");
    const std::string resource = store.ValueOf("Resource.File");
    store.WriteString("Project.Title", title);
    store.WriteString("Build.ExeName", name);
    WriteFileAtomically(projectFile, store.SaveToString());
    if (templateTitle.empty() || templateTitle == title)
        return;

    // A window file named outside the new folder is left alone.
    if (!resource.empty() && resource.find("..") == std::string::npos && resource.front() != '/')
        EditFile(folder + resource, [&](const std::string& xml) {
            // The attribute name and both quotes are part of the search, so only an attribute
            // holding exactly the template's title changes.
            return ReplaceAll(xml, "title=\"" + TXMLTree::Escape(templateTitle) + "\"",
                              "title=\"" + TXMLTree::Escape(title) + "\"");
        });
    // With its quotes included, only a complete string literal matches; a longer string that
    // merely contains the title stays.
    EditFile(folder + "Main.php", [&](const std::string& php) {
        return ReplaceAll(php, "\"" + PhpString(templateTitle) + "\"", "\"" + PhpString(title) + "\"");
    });
    // Here the title is replaced wherever it occurs, inside longer text too.
    EditFile(folder + "Info.html", [&](const std::string& html) {
        return ReplaceAll(html, HtmlText(templateTitle), HtmlText(title));
    });
}

std::string CreateProjectFolder(const std::string& projectsFolderIn, const std::string& title) {
    if (projectsFolderIn.empty())
        throw std::runtime_error("No projects folder is set (Tools - Configuration...)");
    std::string projects = projectsFolderIn;
    if (projects.back() != '/')
        projects += '/';

    const std::string base = ProjectFolderName(title);
    std::string name;
    std::error_code ec;
    for (int n = 1;; ++n) {
        // The first try has no suffix: with "Demo" and "Demo_2" present, n reaches 3 and gives
        // "Demo_3".
        name = n == 1 ? base : base + "_" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(projects + name + "/", ec)) && !fs::exists(projects + name, ec))
            break;
    }
    const std::string folder = projects + name + "/";
    // create_directory returns false without an error when the directory is already there, hence
    // the separate "it exists" text.
    if (!fs::create_directory(folder, ec) || ec)
        throw std::runtime_error("Cannot create the project folder \"" + folder +
                                 "\": " + (ec ? ec.message() : std::string("it exists")));

    const std::string templ = projects + "KM.NewPrj/";
    for (fs::directory_iterator it(templ, ec), end; !ec && it != end; it.increment(ec)) {
        // Each file has its own error code, so one that fails to copy does not end the loop, which
        // stops on `ec`.
        std::error_code fileEc;
        if (it->is_directory(fileEc))
            continue;
        std::string target = it->path().filename().string();
        // The rename must match the path FillNewProject builds from folder and name; without that
        // file it returns before editing anything.
        if (ascii::SameText(target, "New.ksp"))
            target = name + ".ksp";
        fs::copy_file(it->path(), folder + target, fs::copy_options::skip_existing, fileEc);
    }
    FillNewProject(folder, name, title);
    return name;
}

TNewPrjForm::TNewPrjForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Project"));
    setObjectName(QStringLiteral("NewPrjForm"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("New project title:"), this));
    edTitle_ = new QLineEdit(QStringLiteral("My Project"), this);
    edTitle_->setObjectName(QStringLiteral("edTitle"));
    layout->addWidget(edTitle_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::string TNewPrjForm::Title() const {
    return edTitle_->text().toStdString();
}
