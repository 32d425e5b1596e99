#pragma once
// The list of available projects on the welcome page: one tall, owner-drawn row per project folder
// with the project's icon, name, version, description and the date of its last build, and a triple
// frame around the project that is open. A click asks to show the project's information page, a
// double click asks to open it.
//
// A project folder is a folder F directly inside the projects folder that holds the file F.ksp.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <QTableWidget>

class QPainter;

namespace prjlist {

// `folder` followed by `name`, with exactly one "/" between them (none added when folder is empty).
std::string JoinPath(const std::string& folder, const std::string& name);

// Names of the project folders inside `projectsFolder`, sorted ignoring letter case. Empty when the
// folder does not exist or cannot be read.
std::vector<std::string> ListProjectFolders(const std::string& projectsFolder);

// What a row shows of project `name`, read from the disk.
struct TProjectRowInfo {
    std::string Version;              // "major.minor"; empty without a readable project file
    std::string Description = "?";    // Project.Description
    std::string LastBuild = "Never."; // modification time of the built program, or "Never."
    std::string IconPath;             // appicon.bmp when it exists, else empty
};
TProjectRowInfo ReadProjectRowInfo(const std::string& projectsFolder, const std::string& name);

// "d mmmm yyyy, hh:nn." in local time: day without leading zero, English month name, four-digit year.
std::string FormatLastBuild(std::time_t time);

// The two text lines of a row.
std::string TitleLine(const std::string& name, const TProjectRowInfo& info);
std::string BuildLine(const TProjectRowInfo& info);

} // namespace prjlist

class TProjectList : public QTableWidget {
    Q_OBJECT
public:
    using TRequest = std::function<void(const std::string& folderName)>;
    using TTextSource = std::function<std::string()>;

    // Fills `host` (a layout is made in it when it has none). `projectsFolder` gives IDE.ProjectsFolder,
    // `openProjectFile` the open project's file path (RunTime.FileName, empty when none is open).
    // The rows are filled at once.
    TProjectList(QWidget* host, TTextSource projectsFolder, TTextSource openProjectFile);

    // Rebuilds the rows from the projects folder, selects the open project's row (or row 0) and runs
    // the click behaviour for it.
    void Refresh();
    // A click on a row, and moving to another row with the keyboard, make the click request.

    // The folder name of a row; empty for the single empty row or a row out of range.
    std::string RowName(int row) const;
    // Folder name of the open project: its file name without folder and extension.
    std::string OpenProjectName() const;

    // Draws one row into `rect` (called by the row delegate for every visible row).
    void PaintRow(QPainter& painter, const QRect& rect, int row) const;

    TRequest OnClickRequest;
    TRequest OnDblClickRequest;

private:
    void RowClicked();
    void RowDoubleClicked();

    TTextSource projectsFolder_;
    TTextSource openProjectFile_;
    bool refreshing_ = false;
};
