#pragma once
// New projects: a fresh project folder named after the title the user types, filled with a copy of
// the project template "KM.NewPrj" of the projects folder; and the dialog that asks for the title.

#include <stdexcept>
#include <string>

#include <QDialog>

class QLineEdit;

// The folder name a title gives: each of " * / : < > ? \ | replaced by "_", everything else kept.
std::string ProjectFolderName(const std::string& title);

// Creates the folder for a new project in `projectsFolder` and returns its name N: the title's folder
// name, or, when that folder exists already, the name followed by "_2", "_3", ... (the first that does
// not exist). Every file of {projectsFolder}KM.NewPrj/ is copied into it without replacing a file
// already there, "New.ksp" (any letter case) as "N.ksp". The new project file is then
// {projectsFolder}N/N.ksp. A missing template leaves the folder empty. Throws std::runtime_error when
// no projects folder is set or the folder cannot be created.
std::string CreateProjectFolder(const std::string& projectsFolder, const std::string& title);

// The modal dialog "NewPrjForm": label "New project title:", edit box edTitle ("My Project"), OK and
// Cancel.
class TNewPrjForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewPrjForm(QWidget* parent = nullptr);
    QLineEdit* edTitle() const { return edTitle_; }
    std::string Title() const;

private:
    QLineEdit* edTitle_;
};
