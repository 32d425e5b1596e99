/*
 * Connects a fixed table of captions and store keys to the option grid. Rows reads the store in
 * table order and FillGrid hands the result to the grid; an edited value comes back through
 * ApplyValue, which finds the store key by caption, writes the value and saves the project. The
 * caption is thus the link between grid and store, so changing one in the table changes both
 * display and lookup.
 */
#include "ide/dialogs/PrjOptions.h"

#include "ide/app/AppLogic.h"
#include "ide/project/KSProject.h"

TPrjOptions::TPrjOptions(TKSProject& project, TOptionGrid* grid) : project_(project), grid_(grid) {}

const std::vector<TOptionPair>& TPrjOptions::Pairs() {
    static const std::vector<TOptionPair> pairs = {
        {"Project description", "Project.Description"},
        {"", ""},
        {"Version major", "Version.Major"},
        {"Version minor", "Version.Minor"},
        {"Version build", "Version.Build"},
        {"Version stage", "Version.Stage"},
        {"", ""},
        {"Project Title", "Project.Title"},
        {"Produced exe-file", "Build.ExeName"},
        {"Standalone program", "Build.Standalone", true},
        {"", ""},
        {"Package name", "Package.Name"},
        {"Package maintainer", "Package.Maintainer"},
        {"Package section", "Package.Section"},
        {"Desktop categories", "Package.Category"},
        {"Package depends on", "Package.Depends"},
        {"", ""},
        {"Run parameters", "Run.Parameters"},
        {"", ""},
        {"Author name", "Authorship.Name"},
        {"Author e-mail", "Authorship.EMail"},
        {"Author company", "Authorship.Company"},
        {"Author homepage", "Authorship.HomePage"},
        {"Author comments", "Authorship.Comments"},
    };
    return pairs;
}

std::vector<TOptionRow> TPrjOptions::Rows() {
    std::vector<TOptionRow> rows;
    for (const TOptionPair& pair : Pairs()) {
        // Separators have an empty key, so the store is not asked for them.
        if (pair.Key.empty())
            rows.push_back({" ", ""});
        else
            rows.push_back({pair.Caption, project_.Store.ReadString(pair.Key), pair.Flag});
    }
    return rows;
}

void TPrjOptions::FillGrid() {
    if (grid_)
        grid_->SetRows(Rows());
}

bool TPrjOptions::ApplyRow(TAppLogic* logic) {
    if (!grid_)
        return false;
    // A grid row's key is the caption, not the store key.
    const std::string key = grid_->CurrentKey();
    if (!ApplyValue(key, grid_->Value(key), logic))
        return false;
    // Refilled from the store, so the grid shows what is stored now.
    FillGrid();
    return true;
}

bool TPrjOptions::ApplyValue(const std::string& caption, const std::string& value, TAppLogic* logic) {
    // Stops separator rows, whose key is a single space, before anything is written or saved.
    if (caption.find_first_not_of(" \t") == std::string::npos)
        return false;
    // The loop does not stop at the first match, so pairs sharing a caption would all receive the
    // value.
    for (const TOptionPair& pair : Pairs())
        if (!pair.Key.empty() && pair.Caption == caption)
            project_.Store.WriteString(pair.Key, value);
    if (logic)
        logic->SaveProject();
    else
        project_.Save();
    return true;
}
