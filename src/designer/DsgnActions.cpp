// The designer's actions for the Format menu and the designer toolbar.

#include "designer/DsgnActions.h"

#include <QAction>
#include <QToolBar>

#include "designer/WindowDesigner.h"

// Creates the designer's commands as QActions and keeps them enabled in step with the selection.
// Tables describe the arranging and editing commands, Make turns each entry into an action, and
// its triggered signal calls the designer. The arranging actions are also sorted into three lists
// by how many selected controls they need; Update goes through these whenever the designer emits
// SelectionChanged. The handlers hold a reference to the designer, so it must outlive this object.
TDesignActions::TDesignActions(TWindowDesigner& designer, QObject* parent)
    : QObject(parent), designer_(designer) {
    setObjectName("DesignActions");
    struct TArrangeEntry {
        const char* Name;
        const char* Text;
        const char* Short;
        dsgn::TArrange Op;
        bool Separator; // a separator goes before it
    };
    // The order of the rows is the order in the menu and the toolbar. A row with Separator set
    // starts a new group, so the sizes and the spacing each stand apart.
    static const TArrangeEntry kArrange[] = {
        {"aAlignLefts", "Align Left Edges", "Left", dsgn::TArrange::AlignLefts, false},
        {"aAlignRights", "Align Right Edges", "Right", dsgn::TArrange::AlignRights, false},
        {"aAlignTops", "Align Top Edges", "Top", dsgn::TArrange::AlignTops, false},
        {"aAlignBottoms", "Align Bottom Edges", "Bottom", dsgn::TArrange::AlignBottoms, false},
        {"aAlignCentresH", "Align Horizontal Centres", "Centre H", dsgn::TArrange::AlignCentresH, false},
        {"aAlignCentresV", "Align Vertical Centres", "Centre V", dsgn::TArrange::AlignCentresV, false},
        {"aSameWidth", "Make Same Width", "Width", dsgn::TArrange::SameWidth, true},
        {"aSameHeight", "Make Same Height", "Height", dsgn::TArrange::SameHeight, false},
        {"aSameSize", "Make Same Size", "Size", dsgn::TArrange::SameSize, false},
        {"aSpaceAcross", "Space Evenly Across", "Across", dsgn::TArrange::SpaceAcross, true},
        {"aSpaceDown", "Space Evenly Down", "Down", dsgn::TArrange::SpaceDown, false},
    };
    for (const TArrangeEntry& entry : kArrange) {
        if (entry.Separator)
            format_.push_back(nullptr);
        QAction* action = Make(entry.Name, entry.Text, entry.Short,
                               "Arranges the selected controls after the main one (the one with the grips)");
        // Copied so that the handler holds the value itself and does not depend on the loop's
        // entry. The same value picks the list below: the spacing commands need three controls,
        // because the two outer ones stay put and only those between them move.
        const dsgn::TArrange op = entry.Op;
        connect(action, &QAction::triggered, this, [this, op] { designer_.ArrangeSelection(op); });
        format_.push_back(action);
        (op == dsgn::TArrange::SpaceAcross || op == dsgn::TArrange::SpaceDown ? needThree_ : needTwo_)
            .push_back(action);
    }
    format_.push_back(nullptr);
    QAction* front =
        Make("aBringToFront", "Bring to Front", "Front", "Puts the selected controls above the others");
    connect(front, &QAction::triggered, this, [this] { designer_.BringToFront(); });
    QAction* back =
        Make("aSendToBack", "Send to Back", "Back", "Puts the selected controls below the others");
    connect(back, &QAction::triggered, this, [this] { designer_.SendToBack(); });
    format_.push_back(front);
    format_.push_back(back);
    format_.push_back(nullptr);
    QAction* tabs = Make("aTabOrder", "Set Tab Order", "Tab Order",
                         "The selected controls take the Tab key in the order they were selected");
    connect(tabs, &QAction::triggered, this, [this] { designer_.SetTabOrderFromSelection(); });
    format_.push_back(tabs);
    // These work on a single control too, so one selected control is enough to enable them.
    needOne_ = {front, back, tabs};

    struct TEditEntry {
        const char* Name;
        const char* Text;
        void (*Run)(TWindowDesigner&);
    };
    // The lambdas capture nothing and so convert to plain function pointers, which lets the table
    // be static; the designer is passed in at the call.
    static const TEditEntry kEdit[] = {
        {"aDsgnCut", "Cut", [](TWindowDesigner& d) { d.CutSelection(); }},
        {"aDsgnCopy", "Copy", [](TWindowDesigner& d) { d.CopySelection(); }},
        {"aDsgnPaste", "Paste", [](TWindowDesigner& d) { d.Paste(); }},
        {"aDsgnDuplicate", "Duplicate", [](TWindowDesigner& d) { d.DuplicateSelection(); }},
        {"aDsgnSelectAll", "Select All", [](TWindowDesigner& d) { d.SelectAll(); }},
        {"aDsgnPreview", "Preview", [](TWindowDesigner& d) { d.ShowPreview(); }},
    };
    for (const TEditEntry& entry : kEdit) {
        QAction* action = Make(entry.Name, entry.Text, entry.Text, entry.Text);
        auto run = entry.Run;
        connect(action, &QAction::triggered, this, [this, run] { run(designer_); });
        // Edit actions go into none of the need lists, so Update leaves them enabled whatever is
        // selected.
        edit_.push_back(action);
    }
    connect(&designer_, &TWindowDesigner::SelectionChanged, this, &TDesignActions::Update);
    // The signal only reports later changes, so the first state has to be set by hand.
    Update();
}

QAction* TDesignActions::Make(const char* name, const char* text, const char* shortText, const char* tip) {
    auto* action = new QAction(QString::fromUtf8(text), this);
    // The object name is the key that Find searches by, so renaming an entry in the tables breaks
    // lookups by the old name.
    action->setObjectName(name);
    // Tool buttons show the icon text, menus the full text: "Left" on the toolbar stands for
    // "Align Left Edges" in the menu.
    action->setIconText(QString::fromUtf8(shortText));
    action->setToolTip(QString::fromUtf8(text) + " - " + QString::fromUtf8(tip));
    return action;
}

QAction* TDesignActions::Find(const std::string& name) const {
    return findChild<QAction*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

// The toolbar shows the same action objects as the menu and does not own them, so enabling or
// disabling one shows in both places.
void TDesignActions::FillToolBar(QToolBar& bar) const {
    for (QAction* action : format_) {
        if (action)
            bar.addAction(action);
        else
            bar.addSeparator();
    }
}

void TDesignActions::Update() {
    // With two controls selected, the one- and two-control lists are enabled and the spacing
    // actions are not; with none, all three lists are disabled.
    const std::size_t count = designer_.TopSelected().size();
    for (QAction* action : needOne_)
        action->setEnabled(count >= 1);
    for (QAction* action : needTwo_)
        action->setEnabled(count >= 2);
    for (QAction* action : needThree_)
        action->setEnabled(count >= 3);
}
