#pragma once
// The designer page of the main window: the object inspector on the left (pnOI), the component palette
// on the right (pnPal), between them the pad (pnWndPad) with its toolbar and the design area (pnWndDes)
// that hosts the designer surface, separated by two splitters drawn as grips. The design manager
// behind it shows one window of the project for design at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSplitter>
#include <QWidget>

#include "shared/controls/KSCtl.h"

class QAction;
class QToolBar;
class TDesignActions;
class TDesignManager;
class TXMLNode;

// The splitter handle drawn as a grip: three columns of dots around the middle of its height.
class TGripHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TGripSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override;
};

class TDsgnPage : public QWidget {
    Q_OBJECT
public:
    // The root of the project's window description tree (null when there is none).
    using TRootSource = std::function<TXMLNode*()>;

    // The toolbar of the pad shows the main window's actions in this order. `root` and `reader` give
    // the designer the project's descriptions and files; `componentFolder` holds props.xml and the
    // kind icons (default: cmps/ beside the program).
    TDsgnPage(QWidget* parent, const std::vector<QAction*>& toolbarActions, TRootSource root,
              TResourceReader reader, const std::string& componentFolder = {});
    ~TDsgnPage() override;

    // Shows the project's window of this id for design.
    void ShowWindow(const std::string& id);
    // Ends the design: nothing is shown any more.
    void EndDesign();
    // Id of the window shown, empty when none.
    const std::string& WindowId() const;

    void SetMoveLock(bool locked);
    bool MoveLock() const;

    // The designer asks for a handler: the designed window's id and the handler text
    // ("Ctl_Button1_onClick()"). Called from the event loop, after the designer's own event.
    std::function<void(const std::string& windowId, const std::string& handler)> OnHandlerRequest;

    // Whether the class of window `windowId` has the method `handler`: pasted controls keep only such
    // handlers. Without it none are kept.
    std::function<bool(const std::string& windowId, const std::string& handler)> HasHandler;

    TDesignManager& Manager() const { return *manager_; }
    // The designer's commands: the Format menu's entries (null for a separator) and the clipboard ones.
    TDesignActions& Actions() const { return *actions_; }

private:
    QToolBar* toolbar_;
    QToolBar* formatBar_;
    std::unique_ptr<TDesignManager> manager_;
    // Declared after the manager, so that the actions go before the designer they act on.
    std::unique_ptr<TDesignActions> actions_;
};
