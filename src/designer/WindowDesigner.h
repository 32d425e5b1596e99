#pragma once
// The window designer: the hatched surface that shows one window of the project as it will run (built
// by the same kinds and factory as the running program), holds the selection and performs every edit
// of the window's description: select, move, resize, drop, delete, inspector changes, handler
// requests, and undo and redo of those edits while the window is shown.
//
// TDesignerHook is the design-mode filter: installed on the designed window and every widget in it, it
// sees each of their mouse and keyboard events first and consumes them, turning them into selection,
// moving and handler requests, so designed buttons never press and designed inputs never take text.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "designer/DsgnUndo.h"
#include "shared/controls/KSCtl.h"
#include "shared/controls/KSCtls.h"

class QMenu;
class TControlSizer;
class TKSWindow;
class TObjectInspector;
class TWindowDesigner;
class TWindowFrame;

class TDesignerHook : public QObject {
    Q_OBJECT
public:
    explicit TDesignerHook(TWindowDesigner& designer);

    // Filters the widget's events from now on.
    void Attach(QWidget* widget);
    // Stops filtering every widget attached so far.
    void DetachAll();
    bool Dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWindowDesigner& designer_;
    std::vector<QPointer<QWidget>> attached_;
    QPoint dragStart_;
    QPoint startPos_;
    bool dragging_ = false;
};

class TWindowDesigner : public QWidget {
    Q_OBJECT
public:
    // The root of the project's window description tree (null when there is none).
    using TRootSource = std::function<TXMLNode*()>;
    // The designed window's id and the handler text ("Ctl_Button1_onClick()").
    using THandlerRequest = std::function<void(const std::string& windowId, const std::string& handler)>;

    explicit TWindowDesigner(QWidget* parent = nullptr);
    ~TWindowDesigner() override;

    void SetRootSource(TRootSource root) { root_ = std::move(root); }
    // The project's file reader; the designed window and its controls read their images through it.
    void SetResourceReader(TResourceReader reader);
    void SetInspector(TObjectInspector* inspector) { inspector_ = inspector; }
    // The root of the property definitions (not owned; may be null): a dropped control takes the size
    // its kind's definition gives.
    void SetDefinitions(const TXMLNode* definitions) { definitions_ = definitions; }

    // Shows the window whose WINDOW element has this id (letter case ignored); nothing when there is
    // none. The undo history is kept only while the same window stays shown.
    void LoadWindow(const std::string& id);
    // Stops showing the window and forgets its undo history.
    void CloseWindow();
    // Clears the selection and loads the same window again; every control is made anew.
    void Reload();

    // Makes `control` (a designed control, the designed window, or null) the selection, shows it in the
    // inspector and puts the grips around it.
    void Select(QWidget* control);
    // Moves the selection to (left, top) in its parent and writes X and Y; nothing with Move Lock on.
    void MoveSelection(int left, int top);
    // Adds a control of `kind` where `globalPos` lies over the designed window or one of its controls,
    // inside whatever lies there, with its top-left corner at `corner` (screen; where the palette's
    // preview showed it). Without a corner, it goes where a preview of the kind's size would have been
    // (5 pixels left of the pointer, its bottom edge 5 below it). The control gets its kind's size and
    // an id unique in the window (btn1, edt2, ...). Reloads and selects the new control. Nothing
    // anywhere else.
    void DropControl(const std::string& kind, const QPoint& globalPos,
                     std::optional<QPoint> corner = std::nullopt);
    // Removes the selected control with everything inside it and reloads. The designed window itself
    // is not removed this way (Remove Window does that).
    void DeleteSelection();
    // Names the handler for `caption` ("onClick()"), writes it into the selection when it has none and
    // hands (window id, handler) to OnHandlerRequest. The request is delivered from the event loop,
    // after the event that asked for it has been handled.
    void RequestHandler(const std::string& caption);
    // Applies the selection's element again after the inspector changed it.
    void ApplyEdits();

    // Arrow keys: moves the selection by (dx, dy) pixels (not with Move Lock on), or changes its width
    // and height by (dw, dh).
    void NudgeSelection(int dx, int dy);
    void ResizeSelection(int dw, int dh);

    // Undo and redo of the edits made while the window is shown; false when there is nothing to do.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    // A mouse gesture (a drag of the selection or of a grip) records one undo step for all its changes.
    void BeginGesture();
    void EndGesture();
    // Called by the inspector before it writes a value; `changes` tells whether the element changes.
    void BeforeInspectorEdit(bool changes);

    THandlerRequest OnHandlerRequest;

    void SetMoveLock(bool locked) { moveLock_ = locked; }
    bool MoveLock() const { return moveLock_; }

    // The id of the shown window; empty when none is shown.
    const std::string& WindowId() const { return windowId_; }
    TXMLNode* WindowElement() const { return windowElement_; }
    TKSWindow* Window() const { return window_.get(); }
    TWindowFrame* Frame() const { return frame_.get(); }
    QWidget* Selection() const { return selection_; }
    TControlSizer* Sizer() const { return sizer_.get(); }
    TDesignerHook* Hook() const { return hook_.get(); }
    QMenu* PopupMenu() const { return popup_; }
    std::size_t ControlCount() const { return controls_.size(); }

    // The element a designed widget (the window or a control) was built from; null for anything else.
    TXMLNode* ElementOf(const QWidget* widget) const;
    // The designed widget built from `element`; null when none.
    QWidget* ControlOf(const TXMLNode* element) const;
    // The designed control (or the window) a widget that received an event belongs to: the widget
    // itself or its nearest designed ancestor; the window for its frame; null otherwise.
    QWidget* DesignedControlFor(QObject* widget) const;
    // The designed control or window under a screen position; null outside the designed window, over
    // its frame or over a grip.
    QWidget* ControlAt(const QPoint& globalPos) const;
    // Opens the selection's menu (one item, "onClick()") at a screen position.
    void ShowPopup(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowWindowElement(const std::string& id);
    void CloseShown();
    void PlaceWindow(const TXMLNode& element);
    void SizerChanged();
    // Writes the selection's position (and size) into its element.
    void WriteBounds(bool size);
    void AfterGeometryChange();
    void UpdateExtent();
    // Records an undo step before an edit (once per gesture).
    void BeforeEdit(const std::string& mergeKey = {});
    dsgn::TDesignHistory::TSelection SelectionPath() const;
    void SelectPath(const dsgn::TDesignHistory::TSelection& path);
    void RefreshInspector();

    TRootSource root_;
    TResourceReader reader_;
    TKSControls factory_;
    TObjectInspector* inspector_ = nullptr;
    const TXMLNode* definitions_ = nullptr;
    std::string windowId_;
    TXMLNode* windowElement_ = nullptr;
    // Declared in this order so that the grips go before the window they surround.
    std::unique_ptr<TWindowFrame> frame_;
    std::unique_ptr<TKSWindow> window_;
    std::unique_ptr<TDesignerHook> hook_;
    QWidget* selection_ = nullptr;
    std::unique_ptr<TControlSizer> sizer_;
    // A child of the surface (a top-level popup window all the same), so it goes with it.
    QMenu* popup_ = nullptr;
    std::unordered_map<const QWidget*, TXMLNode*> elements_;
    std::unordered_map<const TXMLNode*, QWidget*> controls_;
    bool moveLock_ = false;
    dsgn::TDesignHistory history_;
    bool inGesture_ = false;
    bool gestureRecorded_ = false;
};
