#include "ide/app/Startup.h"

#include <filesystem>

#include <QCoreApplication>

#include "ide/app/IdeFolders.h"
#include "ide/app/Install.h"
#include "ide/app/MultiLog.h"
#include "platform/MsgBox.h"
#include "shared/files/SafeSave.h"

std::string ReplaceExtension(const std::string& programPath, const std::string& extension) {
    const auto slash = programPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = programPath.rfind('.');
    if (dot != std::string::npos && dot > nameStart)
        return programPath.substr(0, dot) + extension;
    return programPath + extension;
}

TIDE::TIDE(TIDEPaths paths) {
    sys_ = std::make_unique<TSystemFunctions>();
    settings_ = std::make_unique<TKestrumINI>();
    const std::string program = paths.ProgramFile.empty() ? sys_->GetExeName() : paths.ProgramFile;
    const std::string programFolder = program.substr(0, program.rfind('/') + 1);
    bool firstRun = false;
    if (paths.SettingsFile.empty()) {
        const TSettingsLocation location = IdeSettingsFile(program);
        settingsFile_ = location.File;
        std::error_code ec;
        if (!std::filesystem::exists(settingsFile_, ec)) {
            // An installed IDE's first start (for this user, or at all where its folder may be written,
            // as after `cmake --install` into a prefix of the user's): no installer wrote Init.Requires
            // into this file, so its absence asks for the installation. The ready-to-run folder has
            // its file from the build.
            firstRun = true;
            if (location.InConfigFolder)
                std::filesystem::create_directories(std::filesystem::path(settingsFile_).parent_path(), ec);
        }
    } else {
        settingsFile_ = paths.SettingsFile;
    }
    try {
        settings_->LoadFromFile(settingsFile_);
    } catch (const std::exception&) {
        // A missing or unreadable settings file starts with empty settings.
    }
    objects_ = std::make_unique<TAppObjects>(*settings_, settingsFile_);
    logic_ = std::make_unique<TAppLogic>(*objects_, *sys_);
    logic_->SetLoaderFolder(paths.LoaderFolder.empty() ? IdeFolder(programFolder, "loader")
                                                       : paths.LoaderFolder);

    if (firstRun || settings_->ReadBool("Init.Requires")) {
        multilog::LogLine("First-run installation");
        InstallSamples(*settings_,
                       paths.DocumentsFolder.empty() ? sys_->GetDocumentsFolder() : paths.DocumentsFolder,
                       paths.SampleFolder.empty() ? IdeFolder(programFolder, "prjzip") : paths.SampleFolder);
    }
    settings_->WriteBool("Init.Requires", false);
    const std::string err = objects_->SaveSettings();
    if (!err.empty())
        logic_->ReportError("The settings could not be saved.\n" + err);
    logic_->OpenLastProject();
}

TIDE::~TIDE() {
    Shutdown();
}

void TIDE::Shutdown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    if (QCoreApplication::instance())
        CloseAllForms();
    logic_.reset();
    objects_.reset();
    // The settings store outlives the project holder, so it is saved here directly.
    const std::string err = WriteFileAtomically(settingsFile_, settings_->SaveToString());
    if (!err.empty()) {
        multilog::LogLine(err);
        platform::ShowError("The settings could not be saved.\n" + err);
    }
    settings_.reset();
    sys_.reset();
}
