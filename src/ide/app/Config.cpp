/*
 * Builds the modal settings dialog and ties its folder edit to IDE.ProjectsFolder through the
 * configuration manager. Typing and browsing both end in that one edit, so the manager has a
 * single control to deal with.
 */
#include "ide/app/Config.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ide/app/ConfigManager.h"
#include "platform/QtText.h"
#include "shared/files/SysFuncs.h"

TConfigForm::TConfigForm(QWidget* parent, TConfigManager& manager) : QDialog(parent) {
    setObjectName("ConfigForm");
    setWindowTitle("Builder configuration");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    pcConfig_ = new QTabWidget(this);
    pcConfig_->setObjectName("pcConfig");
    // Has no parent yet; addTab below hands it to the tab widget, which then owns it with all it
    // contains.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* group = new QGroupBox(" Projects folder ", page);
    auto* groupLayout = new QHBoxLayout(group);
    edProjectsFolder_ = new QLineEdit(group);
    edProjectsFolder_->setObjectName("edProjectsFolder");
    edProjectsFolder_->setMinimumWidth(320);
    btnBrowse_ = new QPushButton("...", group);
    btnBrowse_->setObjectName("btnBrowse");
    // Without this, Enter in the edit could press the browse button instead of OK.
    btnBrowse_->setAutoDefault(false);
    // Measured from the font, so the button stays narrow yet fits its dots at any text size.
    btnBrowse_->setFixedWidth(btnBrowse_->fontMetrics().horizontalAdvance("....") + 16);
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { BrowseProjectsFolder(); });
    groupLayout->addWidget(edProjectsFolder_, 1);
    groupLayout->addWidget(btnBrowse_);
    pageLayout->addWidget(group);
    pageLayout->addStretch(1);
    pcConfig_->addTab(page, "Projects");
    layout->addWidget(pcConfig_, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    pcConfig_->setCurrentIndex(0);
    manager.Bind(edProjectsFolder_, "IDE.ProjectsFolder");
    // A fixed size: what the contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TConfigForm::BrowseProjectsFolder() {
    // Without system functions there is no folder dialog to show, so the button does nothing.
    if (!SystemFunctions)
        return;
    std::string chosen = SystemFunctions->BrowseForFolder(edProjectsFolder_->text().toStdString());
    // "/data/projects" becomes "/data/projects/", while "/" stays as it is. An empty answer gets
    // no slash and leaves the edit unchanged.
    if (!chosen.empty() && chosen.back() != '/')
        chosen += '/'; // folder paths end with their separator
    if (!chosen.empty())
        edProjectsFolder_->setText(platform::ToQt(chosen));
}
