/*
 * Lists the project folders on disk and draws each as a row of a one-column table. The prjlist
 * functions find the folders and read what a row shows, while TProjectList keeps just the folder
 * name in each cell and reads the rest when painting. The projects folder and the open project
 * come from callbacks, asked again whenever they are needed. Refresh rebuilds the rows and selects
 * one, and selections and clicks go out through the request callbacks. While it rebuilds,
 * refreshing_ holds back the requests that changes of the current cell would otherwise cause.
 */
#include "ide/dialogs/PrjList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ide/project/KestrumIni.h"
#include "platform/QtText.h"
#include "shared/text/AsciiText.h"

namespace fs = std::filesystem;

namespace prjlist {

namespace {

// With the error code overload a path that cannot be examined counts as no file instead of
// throwing.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> ListProjectFolders(const std::string& projectsFolder) {
    std::vector<std::string> names;
    if (projectsFolder.empty())
        return names;
    std::error_code ec;
    fs::directory_iterator it(projectsFolder, ec);
    if (ec)
        return names;
    // An error while stepping ends the listing, and the names found so far are still sorted and
    // returned.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        std::error_code typeError;
        if (!it->is_directory(typeError))
            continue;
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        if (IsFile(JoinPath(JoinPath(projectsFolder, name), name + ".ksp")))
            names.push_back(name);
    }
    // Names that differ only in case are ordered by their original spelling, so the order does not
    // depend on how the directory lists them: "Demo" comes before "demo".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = ascii::Lower(a), lb = ascii::Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::string FormatLastBuild(std::time_t time) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    std::tm local{};
    if (!localtime_r(&time, &local))
        return "Never.";
    char buffer[64];
    // tm_mon counts from 0 and tm_year from 1900: day 5, month 2, year 124 at 9:07 gives "5 March
    // 2024, 09:07."
    std::snprintf(buffer, sizeof buffer, "%d %s %d, %02d:%02d.", local.tm_mday, months[local.tm_mon % 12],
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return buffer;
}

// Fills the record step by step and returns early when something is missing, so the fields not
// reached keep their defaults. The icon is looked up first and therefore appears even when the
// project file cannot be read.
TProjectRowInfo ReadProjectRowInfo(const std::string& projectsFolder, const std::string& name) {
    TProjectRowInfo info;
    const std::string folder = JoinPath(projectsFolder, name);
    const std::string icon = JoinPath(folder, "appicon.bmp");
    if (IsFile(icon))
        info.IconPath = icon;
    const std::string projectFile = JoinPath(folder, name + ".ksp");
    if (!IsFile(projectFile))
        return info;
    TKestrumINI store;
    try {
        store.LoadFromFile(projectFile);
    } catch (...) {
        // An unreadable project file leaves the row with its defaults.
        return info;
    }
    info.Version = store.ReadString("Version.Major") + "." + store.ReadString("Version.Minor");
    // This replaces the default "?", which thus remains only for a project file that is absent or
    // cannot be loaded.
    info.Description = store.ReadString("Project.Description");
    const std::string exeName = store.ReadString("Build.ExeName");
    if (!exeName.empty()) {
        const std::string program = JoinPath(JoinPath(folder, "exe"), exeName);
        struct stat status {};
        // One stat call gives both the file type and the time; a directory or an absent program
        // leaves "Never."
        if (::stat(program.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            info.LastBuild = FormatLastBuild(status.st_mtime);
    }
    return info;
}

// For example "Demo 1.0 (Editor)"; with the default fields it is "Demo", two spaces and "(?)".
std::string TitleLine(const std::string& name, const TProjectRowInfo& info) {
    return name + " " + info.Version + " (" + info.Description + ")";
}

std::string BuildLine(const TProjectRowInfo& info) {
    return "Last build: " + info.LastBuild;
}

} // namespace prjlist

namespace {

const QColor kSilver(192, 192, 192);    // the grid's colour, 12632256
const QColor kLightBlue(166, 202, 240); // the selected row, 15780518

// Leaves the whole drawing of a row to the list.
class TRowDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's QObject parent, so it deletes the delegate and the pointer
    // stays valid for the delegate's life.
    explicit TRowDelegate(TProjectList* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // PaintRow changes pen, brush and font, and the view goes on using the same painter for
        // other rows.
        painter->save();
        list_->PaintRow(*painter, option.rect, index.row());
        painter->restore();
    }

private:
    TProjectList* list_;
};

} // namespace

TProjectList::TProjectList(QWidget* host, TTextSource projectsFolder, TTextSource openProjectFile)
    : QTableWidget(host), projectsFolder_(std::move(projectsFolder)),
      openProjectFile_(std::move(openProjectFile)) {
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(this);
    setObjectName("PrjList");
    setColumnCount(1);
    // A single row without an item stands for the empty list; RowName gives an empty name for it,
    // so it is neither drawn nor clickable.
    setRowCount(1);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(500);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(54);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // More projects than fit stay reachable: the vertical bar appears only when needed.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kSilver);
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setAutoFillBackground(true);
    setItemDelegate(new TRowDelegate(this));
    // This also covers a click on the row that is already current, for which currentCellChanged is
    // not emitted.
    connect(this, &QTableWidget::cellClicked, this, [this](int, int) { RowClicked(); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int, int) { RowDoubleClicked(); });
    // Moving the selection (with the keyboard too) updates the row colours at once and shows the
    // project's information as a click does.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        // The row colour depends on currentRow(), so the old and the new row both need repainting.
        viewport()->update();
        if (!refreshing_ && row != previousRow)
            RowClicked();
    });
    // OnClickRequest cannot be set yet at this point, so this first fill sends no request; a later
    // Refresh does.
    Refresh();
}

std::string TProjectList::RowName(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(Qt::UserRole).toString().toStdString() : std::string();
}

// The folder part is cut first, so a dot in a folder name is not taken for the extension. Only the
// last extension goes: "/p/My.App/My.App.ksp" gives "My.App".
std::string TProjectList::OpenProjectName() const {
    std::string path = openProjectFile_ ? openProjectFile_() : std::string();
    const auto slash = path.rfind('/');
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    const auto dot = path.rfind('.');
    if (dot != std::string::npos)
        path.erase(dot);
    return path;
}

void TProjectList::Refresh() {
    const std::string folder = projectsFolder_ ? projectsFolder_() : std::string();
    const std::vector<std::string> names = prjlist::ListProjectFolders(folder);
    // Set before the table is touched, because clearing, resizing and setCurrentCell can all
    // change the current cell.
    refreshing_ = true;
    clearContents();
    setRowCount(1);
    if (names.empty()) {
        refreshing_ = false;
        viewport()->update();
        return;
    }
    setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < rowCount(); ++row) {
        auto* cell = new QTableWidgetItem;
        cell->setData(Qt::UserRole, platform::ToQt(names[row]));
        cell->setToolTip(platform::ToQt(names[row]));
        setItem(row, 0, cell);
    }
    // Row 0 stays selected when no project is open or the open one is not in the list.
    int selected = 0;
    const QString open = platform::ToQt(OpenProjectName());
    if (!open.isEmpty())
        for (int row = 0; row < rowCount(); ++row)
            if (platform::ToQt(names[row]).compare(open, Qt::CaseInsensitive) == 0)
                selected = row;
    setCurrentCell(selected, 0);
    refreshing_ = false;
    scrollToItem(item(selected, 0));
    viewport()->update();
    // Called directly because the guard suppressed the signal's request; one refresh thus makes
    // one request, even if the selected row number is unchanged.
    RowClicked();
}

void TProjectList::RowClicked() {
    const std::string name = RowName(currentRow());
    if (!name.empty() && OnClickRequest)
        OnClickRequest(name);
}

void TProjectList::RowDoubleClicked() {
    const std::string name = RowName(currentRow());
    if (!name.empty() && OnDblClickRequest)
        OnDblClickRequest(name);
}

void TProjectList::PaintRow(QPainter& painter, const QRect& cellRect, int row) const {
    const std::string name = RowName(row);
    if (name.empty())
        return;
    const std::string folder = projectsFolder_ ? projectsFolder_() : std::string();
    // Read from the disk at every paint and not cached, so a new build or description shows at the
    // next repaint, at the cost of file access per row.
    const prjlist::TProjectRowInfo info = prjlist::ReadProjectRowInfo(folder, name);

    QRect rect = cellRect;
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    painter.fillRect(rect, row == currentRow() ? kLightBlue : kSilver);

    if (platform::ToQt(name).compare(platform::ToQt(OpenProjectName()), Qt::CaseInsensitive) == 0) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        // Three one-pixel frames, one inside the other. drawRect extends one pixel beyond the
        // rectangle's width and height, hence the extra -1: in a 500 pixel row, inset 1 draws from
        // x 1 to x 498.
        for (int inset = 1; inset <= 3; ++inset)
            painter.drawRect(rect.adjusted(inset, inset, -inset - 1, -inset - 1));
    }

    if (!info.IconPath.empty()) {
        QImage icon;
        // An icon that does not load leaves its space blank; the text position does not change.
        // Other sizes are scaled to 32 by 32.
        if (icon.load(platform::ToQt(info.IconPath), "BMP") && !icon.isNull())
            painter.drawImage(QRect(rect.left() + 9, rect.top() + 9, 32, 32), icon);
    }

    painter.setPen(Qt::black);
    QFont title("Arial", 11);
    title.setBold(true);
    painter.setFont(title);
    // Texts longer than the row end with an ellipsis instead of being cut off.
    const int textWidth = std::max(0, rect.width() - 53);
    // Measures with the painter's current font, so the font has to be set before each call. In a
    // 500 pixel row the text gets 447 pixels from x 49, which leaves 4 free at the right.
    auto drawLine = [&](int top, const std::string& text) {
        const QString line =
            painter.fontMetrics().elidedText(platform::ToQt(text), Qt::ElideRight, textWidth);
        painter.drawText(QRect(rect.left() + 49, rect.top() + top, textWidth, 20),
                         Qt::AlignLeft | Qt::AlignTop, line);
    };
    drawLine(9, prjlist::TitleLine(name, info));
    painter.setFont(QFont("Tahoma", 9));
    drawLine(29, prjlist::BuildLine(info));
}
