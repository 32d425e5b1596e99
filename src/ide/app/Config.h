#pragma once
// The "Builder configuration" dialog: a page "Projects" with the projects folder (an edit box and a
// "..." button that opens the folder browser), "OK" and "Cancel". The caller loads the bound controls
// before showing it and stores them when it was closed with "OK".

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;
class TConfigManager;

class TConfigForm : public QDialog {
    Q_OBJECT
public:
    // Binds the projects folder's edit box to IDE.ProjectsFolder in `manager`.
    TConfigForm(QWidget* parent, TConfigManager& manager);

    QLineEdit* edProjectsFolder() const { return edProjectsFolder_; }
    QPushButton* btnBrowse() const { return btnBrowse_; }
    QTabWidget* pcConfig() const { return pcConfig_; }

    // The "..." button: the folder browser starts at the edit box's text; a chosen folder replaces it,
    // cancelling leaves it.
    void BrowseProjectsFolder();

private:
    QTabWidget* pcConfig_;
    QLineEdit* edProjectsFolder_;
    QPushButton* btnBrowse_;
};
