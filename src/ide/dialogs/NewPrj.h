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
// {projectsFolder}N/N.ksp. The copy then carries the new name (FillNewProject). A missing template
// leaves the folder empty. Throws std::runtime_error when no projects folder is set or the folder
// cannot be created.
std::string CreateProjectFolder(const std::string& projectsFolder, const std::string& title);

// Gives the fresh copy of the template in `folder` (ending with "/") the new project's name: in N.ksp
// Project.Title := `title` (N when the title is blank) and Build.ExeName := N; where the template's
// own title appears as a window's title attribute (in the Resource.File), as a PHP string in Main.php
// and as text in Info.html, the new title takes its place, escaped for each. Files that are missing are
// skipped; a file that cannot be written keeps the template's text.
void FillNewProject(const std::string& folder, const std::string& name, const std::string& title);

// The modal dialog (object name "NewPrjForm", caption "New Project"): label "New project title:", edit
// box edTitle ("My Project"), OK and Cancel.
class TNewPrjForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewPrjForm(QWidget* parent = nullptr);
    QLineEdit* edTitle() const { return edTitle_; }
    std::string Title() const;

private:
    QLineEdit* edTitle_;
};
