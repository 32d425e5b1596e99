#pragma once
// The project options shown in the option grid of the project page: an ordered list of (caption, key)
// pairs with separators, the filling of the grid from the project store and the writing back of an
// edited row. The grid itself is the main window's; it is reached through TOptionGrid.

#include <string>
#include <vector>

class TAppLogic;
class TKSProject;

struct TOptionPair {
    std::string Caption; // empty for a separator
    std::string Key;
    bool Flag = false; // a yes/no option ("1" on, anything else off), shown as a check box
};

struct TOptionRow {
    std::string Key; // the caption shown in the "Option" column; " " for a separator
    std::string Value;
    bool Flag = false; // the value is yes ("1") or no ("0"): a check box
};

// The value-list grid as the options see it.
class TOptionGrid {
public:
    virtual ~TOptionGrid() = default;
    // Replaces all rows in one batch.
    virtual void SetRows(const std::vector<TOptionRow>& rows) = 0;
    // The key text of the current row (empty when there is none).
    virtual std::string CurrentKey() const = 0;
    // The value of the first row whose key text is `key`.
    virtual std::string Value(const std::string& key) const = 0;
};

class TPrjOptions {
public:
    // Neither object is owned. `grid` may be null (nothing is filled then).
    TPrjOptions(TKSProject& project, TOptionGrid* grid);

    // The pairs, in grid order.
    static const std::vector<TOptionPair>& Pairs();

    // The rows for the project: per pair the caption and the store's value (read, so that every
    // listed key exists in the store afterwards); a separator gives the key " " and an empty value.
    std::vector<TOptionRow> Rows();
    // SetRows(Rows()) on the grid.
    void FillGrid();

    // Enter released in the grid: the current row's key text is taken; when it is blank nothing
    // happens (false). Otherwise the grid's value for it goes into every pair whose caption equals it,
    // the project is saved (through `logic` when given, which reports a failed save; else directly)
    // and the grid filled again. True when a value was written.
    bool ApplyRow(TAppLogic* logic = nullptr);
    // A value left in the grid (the cell lost its editor without Enter): `value` goes into every pair
    // whose caption is `caption` and the project is saved as by ApplyRow; the grid is not refilled.
    // False (nothing written) for a blank caption.
    bool ApplyValue(const std::string& caption, const std::string& value, TAppLogic* logic = nullptr);

private:
    TKSProject& project_;
    TOptionGrid* grid_;
};
