/*
 * Creates the folder of a new project and asks the user for its title. The dialog only collects
 * the text; it touches no files. CreateProjectFolder turns such a title into a folder name, picks
 * a free variant of it, creates the folder and then copies the template files, so the name used
 * for the project file is already final when copying starts.
 */
#include "NewPrj.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AsciiText.h"
#include "KSProject.h"

namespace fs = std::filesystem;

// strchr also finds the terminating zero of its list, so the extra test keeps a NUL character in
// the title from being replaced. "A/B: x?" becomes "A_B_ x_".
std::string ProjectFolderName(const std::string& title) {
    std::string name = title;
    for (char& c : name)
        if (std::strchr("\"*/:<>?\\|", c) && c != '\0')
            c = '_';
    return name;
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
    // Tries "Demo", then "Demo_2", "Demo_3" and so on. The path ending in "/" can only match a
    // folder; the second test, without the slash, also rejects a name taken by a plain file.
    for (int n = 1;; ++n) {
        name = n == 1 ? base : base + "_" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(projects + name + "/", ec)) && !fs::exists(projects + name, ec))
            break;
    }
    const std::string folder = projects + name + "/";
    // Creates one level only, so the projects folder must exist. A false result without an error
    // code means the folder appeared after the loop's check.
    if (!fs::create_directory(folder, ec) || ec)
        throw std::runtime_error("Cannot create the project folder \"" + folder +
                                 "\": " + (ec ? ec.message() : std::string("it exists")));

    const std::string templ = projects + "KM.NewPrj/";
    // A missing template sets ec and the loop does not start. Errors of single files go to fileEc
    // instead, so one failed copy does not end the loop. Subfolders are skipped.
    for (fs::directory_iterator it(templ, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_directory(fileEc))
            continue;
        std::string target = it->path().filename().string();
        if (ascii::SameText(target, "New.ksp"))
            target = name + ".ksp";
        fs::copy_file(it->path(), folder + target, fs::copy_options::skip_existing, fileEc);
    }
    return name;
}

TNewPrjForm::TNewPrjForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("NewPrjForm"));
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
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns the text as typed; characters unfit for a folder name are replaced later, in
// ProjectFolderName.
std::string TNewPrjForm::Title() const {
    return edTitle_->text().toStdString();
}
