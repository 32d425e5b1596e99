#pragma once
// The designer's commands as actions for menus and toolbars: arranging the selection (align edges and
// centres, same width, height and size, even spacing, front and back), the clipboard and select all.
// Each action acts on the designer it was made for; the arranging ones are enabled while enough
// controls are selected.

#include <string>
#include <vector>

#include <QObject>

class QAction;
class QToolBar;
class TWindowDesigner;

class TDesignActions : public QObject {
    Q_OBJECT
public:
    // The actions are children of this object; it must go before the designer does.
    explicit TDesignActions(TWindowDesigner& designer, QObject* parent = nullptr);

    // The Format menu's entries in order; null stands for a separator.
    const std::vector<QAction*>& Format() const { return format_; }
    // Cut, Copy, Paste, Duplicate, Select All, Preview (their keys work on the surface without them).
    const std::vector<QAction*>& Edit() const { return edit_; }
    // The action with this object name ("aAlignLefts", ...); null when none.
    QAction* Find(const std::string& name) const;
    // Adds the Format actions to a toolbar, separators included.
    void FillToolBar(QToolBar& bar) const;

    // Enables the actions by what is selected now.
    void Update();

private:
    QAction* Make(const char* name, const char* text, const char* shortText, const char* tip);

    TWindowDesigner& designer_;
    std::vector<QAction*> format_;
    std::vector<QAction*> edit_;
    // The actions that need two selected controls, and those that need three.
    std::vector<QAction*> needTwo_;
    std::vector<QAction*> needThree_;
    std::vector<QAction*> needOne_;
};
