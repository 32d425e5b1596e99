/*
 * Keeps the IDE's settings beside its one project and writes them back on request.
 */
#include "ide/app/AppObjects.h"

#include "shared/files/SafeSave.h"

TAppObjects::TAppObjects(TKestrumINI& settings, std::string settingsPath)
    : settings_(settings), settingsPath_(std::move(settingsPath)) {}

std::string TAppObjects::ProjectsFolder() {
    std::string folder = settings_.ReadString("IDE.ProjectsFolder");
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string TAppObjects::SaveSettings() {
    // No path means settings without a file, as on the command line; that counts as success.
    if (settingsPath_.empty())
        return {};
    return WriteFileAtomically(settingsPath_, settings_.SaveToString());
}
