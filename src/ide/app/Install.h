#pragma once
// The first-run installation: every sample archive prjzip/*.zip beside the IDE becomes a project
// folder of its own in the user's projects folder ({documents}/Scrivel/).

#include <string>
#include <vector>

class TKestrumINI;

// Unpacks the archive file into `folder` (ending with "/"), creating subfolders as entries need them.
// Entries that would land outside the folder (names with "..", absolute names) and symbolic links are
// skipped, and so is an entry that cannot be read whole (entries whose sizes follow their data are read
// with the central directory's sizes and CRC) or fails its checksum. Returns the names of the skipped
// entries.
// Throws std::runtime_error when the archive cannot be opened or read.
std::vector<std::string> UnpackArchive(const std::string& archivePath, const std::string& folder);

// Sets IDE.ProjectsFolder to `documentsFolder` + "Scrivel/", creates that folder and unpacks every
// "*.zip" of `sampleFolder` (in name order) into {projects folder}{archive name without ".zip"}/,
// skipping archives whose folder exists already. An archive that fails is noted in the diagnostic log
// and the next one follows.
void InstallSamples(TKestrumINI& settings, const std::string& documentsFolder,
                    const std::string& sampleFolder);
