#pragma once
// The IDE's start-up and shutdown: the global objects in their order, the settings file and the
// first-run installation.
//
// Start-up: system functions and settings store; load the settings file (errors ignored); project
// holder and application logic; first-run installation when Init.Requires is "1"; Init.Requires := "0"
// and save the settings file (a failure is reported); reopen IDE.LastProject.
// Shutdown: close every top-level window; release the project holder and the logic; save the settings
// file; release the settings store and the system functions.

#include <memory>
#include <string>

#include "ide/app/AppLogic.h"
#include "ide/app/AppObjects.h"
#include "ide/project/KestrumIni.h"
#include "shared/files/SysFuncs.h"

// Where the IDE finds its files. Empty fields take the defaults: the program file is the running
// program; the settings file, the sample archives (prjzip/) and the loader folder are found from it
// (IdeFolders.h); the documents folder is the user's. A settings file in the user's configuration
// folder that does not exist yet asks for the first-run installation.
struct TIDEPaths {
    std::string SettingsFile;
    std::string SampleFolder;
    std::string DocumentsFolder;
    std::string LoaderFolder;
    std::string ProgramFile = {};
};

class TIDE {
public:
    explicit TIDE(TIDEPaths paths = {});
    // Runs Shutdown when it has not run yet.
    ~TIDE();
    TIDE(const TIDE&) = delete;
    TIDE& operator=(const TIDE&) = delete;

    // The shutdown steps; later calls do nothing. The accessors below must not be used afterwards.
    void Shutdown();

    TKestrumINI& Settings() { return *settings_; }
    TAppObjects& Objects() { return *objects_; }
    TAppLogic& Logic() { return *logic_; }
    const std::string& SettingsFile() const { return settingsFile_; }

private:
    std::unique_ptr<TSystemFunctions> sys_;
    std::unique_ptr<TKestrumINI> settings_;
    std::unique_ptr<TAppObjects> objects_;
    std::unique_ptr<TAppLogic> logic_;
    std::string settingsFile_;
    bool shutDown_ = false;
};

// A program path with its extension replaced by `extension` (".ini"), or with it appended when the
// file name has none.
std::string ReplaceExtension(const std::string& programPath, const std::string& extension);
