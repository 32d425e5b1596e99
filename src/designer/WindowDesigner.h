#pragma once
// The window designer: the hatched surface that shows one window of the project as it will run (built
// by the same kinds and factory as the running program), holds the selection (one main control with
// grips, any number of others with frames) and performs every edit of the window's description:
// select, move, resize, drop, delete, cut, copy, paste, duplicate, arrange, inspector changes, handler
// requests, and undo and redo of those edits (each one step) while the window is shown.
//
// TDesignerHook is the design-mode filter: installed on the designed window and every widget in it, it
// sees each of their mouse and keyboard events first and consumes them, turning them into selection,
// moving, selection rectangles and handler requests, so designed buttons never press and designed
// inputs never take text.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "designer/DsgnArrange.h"
#include "designer/DsgnUndo.h"
#include "shared/controls/KSCtl.h"
#include "shared/controls/KSCtls.h"

class QMenu;
class TControlSizer;
class TKSWindow;
class TObjectInspector;
class TSelectionOverlay;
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
    bool dragging_ = false;
    // Alt held when the drag began: no grid for this drag.
    bool freeDrag_ = false;
    // A selection rectangle drawn on the empty area of `bandOn_` (the window or a Frame or Box).
    bool banding_ = false;
    bool bandAdds_ = false;
    QPointer<QWidget> bandOn_;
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

    // Makes `control` (a designed control, the designed window, or null) the only selection, shows it
    // in the inspector and puts the grips around it.
    void Select(QWidget* control);
    // Selects `controls` (designed controls; the window only alone) with `main` (one of them, or the
    // first when it is not) as the main one: it has the grips, the others a frame.
    void SetSelection(const std::vector<QWidget*>& controls, QWidget* main = nullptr);
    // Shift+click and Ctrl+click: adds a control to the selection as its main one, or takes a selected
    // one out (the last one left becomes main).
    void AddToSelection(QWidget* control);
    void RemoveFromSelection(QWidget* control);
    // Every control of the window, at any depth (Ctrl+A); the main one stays main when it is a control.
    void SelectAll();
    bool IsSelected(const QWidget* widget) const;
    // Every selected widget, in the order they were selected; the main one is Selection().
    const std::vector<QWidget*>& Selected() const { return selected_; }
    // The selected controls that lie in no other selected control, in description order: what moves,
    // is deleted, copied and arranged (a control inside a selected frame goes with it).
    std::vector<QWidget*> TopSelected() const;

    // Moves the main selection to (left, top) in its parent and the other selected controls by as
    // much, and writes their X and Y; nothing with Move Lock on.
    void MoveSelection(int left, int top);

    // A move of the selection by the mouse: starts from where the controls are now; each step puts them
    // `delta` pixels from there, the main one on the grid (8 pixels) when `snap` and SnapToGrid() say
    // so, the others by the same amount. One undo step for the whole drag.
    void BeginMoveDrag();
    void DragSelectionBy(QPoint delta, bool snap);
    void EndMoveDrag();
    void SetSnapToGrid(bool on) { snapToGrid_ = on; }
    bool SnapToGrid() const { return snapToGrid_; }

    // True when a left press on `watched` (the designed `control` got it) at a screen position draws a
    // selection rectangle: on the window itself or its frame, or inside a Frame or Box control below
    // its caption.
    bool StartsBand(QObject* watched, QWidget* control, const QPoint& globalPos) const;
    // The rectangle from `fromGlobal` to `toGlobal` drawn over `on`; Finish selects the controls
    // directly inside `on` that it touches (added to the selection when `adds`), or keeps `on`
    // selected when it touches none.
    void DrawBand(QWidget* on, const QPoint& fromGlobal, const QPoint& toGlobal);
    void FinishBand(QWidget* on, const QPoint& fromGlobal, const QPoint& toGlobal, bool adds);
    TSelectionOverlay* Overlay() const { return overlay_.get(); }
    // Adds a control of `kind` where `globalPos` lies over the designed window or one of its controls,
    // inside whatever lies there, with its top-left corner at `corner` (screen; where the palette's
    // preview showed it). Without a corner, it goes where a preview of the kind's size would have been
    // (5 pixels left of the pointer, its bottom edge 5 below it). The control gets its kind's size and
    // an id unique in the window (btn1, edt2, ...). Reloads and selects the new control. Nothing
    // anywhere else.
    void DropControl(const std::string& kind, const QPoint& globalPos,
                     std::optional<QPoint> corner = std::nullopt);
    // Removes the selected controls with everything inside them and reloads, as one undo step. The
    // designed window itself is not removed this way (Remove Window does that).
    void DeleteSelection();

    // The clipboard (the system's: a description document as kControlsMime and as text). Copy puts the
    // selected controls there, Cut also deletes them (one undo step). Paste adds the clipboard's
    // controls into the main selection when it is the window, a Frame or a Box, otherwise beside it
    // (into the window when nothing is selected), with ids unique in this window, moved off copies at
    // the same place, and with only those handlers HasHandler confirms; they become the selection (one
    // undo step). Duplicate pastes copies of the selection beside it without using the clipboard.
    // False when there was nothing to do.
    bool CopySelection();
    bool CutSelection();
    bool Paste();
    bool DuplicateSelection();
    // Whether the class of window `windowId` already has the method `handler`; null means none has.
    std::function<bool(const std::string& windowId, const std::string& handler)> HasHandler;

    // Tab order: the selected controls get tabIndex 0, 1, 2, ... in the order they were selected (one
    // undo step); the running program tabs through them in that order, then through the controls
    // without a tabIndex in description order. False when no control is selected.
    bool SetTabOrderFromSelection();

    // Preview (Ctrl+R): the shown window as the running program will show it, a top-level window of its
    // own made from the description as it is now, without design mode and without running any code.
    // A second preview replaces the first; it goes with the designer. Null when none was made.
    TKSWindow* ShowPreview();
    TKSWindow* Preview() const { return preview_.get(); }

    // Aligns, sizes or spaces the selected controls after the main one (one undo step); needs two
    // controls (spacing three). False when nothing changed.
    bool ArrangeSelection(dsgn::TArrange op);
    // Puts the selected controls last (front) or first (back) among their siblings in the description,
    // which is the order they are drawn in (one undo step).
    bool BringToFront();
    bool SendToBack();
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

signals:
    // The selection changed (other controls, or another main one).
    void SelectionChanged();

public:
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
    // Opens the selection's menu (one item per event of its kind: "onClick()", "onChange()", ...) at a
    // screen position.
    void ShowPopup(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ShowWindowElement(const std::string& id);
    void CloseShown();
    void PlaceWindow(const TXMLNode& element);
    void SizerChanged();
    // Writes a selected widget's position (and size) into its element.
    void WriteBounds(QWidget* widget, bool size);
    // Shows the selection: grips around the main one, frames around the others, the inspector.
    void ShowSelection();
    void UpdateMarks();
    // Main selection and the rest as paths, and back after the controls were made anew.
    std::vector<dsgn::TPath> SelectedPaths() const;
    void SelectPaths(const std::vector<dsgn::TPath>& paths);
    // A merge key naming every selected control, so that a run of nudges of one selection is one step.
    std::string SelectionKey(const char* what) const;
    // Adds `controls` into `parent` (one undo step), reloads and selects them.
    bool PasteInto(TXMLNode* parent, std::vector<std::unique_ptr<TXMLNode>> controls);
    // Where a paste goes: see Paste.
    TXMLNode* PasteTarget() const;
    bool Reorder(bool toFront);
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
    std::vector<QWidget*> selected_;
    std::unique_ptr<TControlSizer> sizer_;
    std::unique_ptr<TSelectionOverlay> overlay_;
    std::unique_ptr<TKSWindow> preview_;
    std::vector<std::pair<QPointer<QWidget>, QPoint>> dragStarts_;
    bool snapToGrid_ = true;
    // A child of the surface (a top-level popup window all the same), so it goes with it.
    QMenu* popup_ = nullptr;
    std::unordered_map<const QWidget*, TXMLNode*> elements_;
    std::unordered_map<const TXMLNode*, QWidget*> controls_;
    bool moveLock_ = false;
    dsgn::TDesignHistory history_;
    bool inGesture_ = false;
    bool gestureRecorded_ = false;
};
