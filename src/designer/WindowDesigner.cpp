// The window designer surface and its design-mode filter.

#include "designer/WindowDesigner.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "designer/ControlSizer.h"
#include "designer/DsgnClipboard.h"
#include "designer/DsgnRules.h"
#include "designer/DsgnSelection.h"
#include "designer/ObjectInspector.h"
#include "designer/WndFrame.h"
#include "shared/controls/KSWnd.h"
#include "shared/text/AsciiText.h"

namespace {

// Shows a window description, an XML element, as live widgets and turns mouse, keyboard, clipboard
// and inspector input into edits of that element. ShowWindowElement builds the widgets and fills
// elements_ and controls_, the two maps between widget and element; TDesignerHook then filters
// input on those widgets and calls the selection, drag and band methods. An edit calls BeforeEdit
// first, so that the history records the old state, and only then writes the element. Geometry
// edits move the widgets in place, while structural ones free and rebuild them all, so a selection
// crosses a rebuild as paths or element pointers, not as widgets.
const QColor kSurfaceGrey(0x80, 0x80, 0x80);
const QColor kSurfaceSilver(0xC0, 0xC0, 0xC0);
// The caption, parentheses included, that a double-click hands to RequestHandler; the popup gets
// its captions from dsgn::EventCaption.
const char* const kClickCaption = "onClick()";

// Selects the events the hook takes away from designed widgets. Whatever gives false here, such as
// paint, show and resize, still reaches the widget, so a control in design mode goes on drawing
// and laying itself out.
bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

// The palette a window gets as a running program's top-level window: the application's, with every role
// the surface (or its hosts) changed set back, so that the designed window does not inherit them.
QPalette TopLevelPalette(const QWidget& window) {
    // The application's palette for this widget's class, without anything handed down from parent
    // widgets; it is the reference the window's own palette is compared with.
    const QPalette own = QApplication::palette(&window);
    QPalette pal = window.palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (r != QPalette::NoRole && pal.brush(g, r) != own.brush(g, r))
                pal.setBrush(g, r, own.brush(g, r));
        }
    return pal;
}

// The rectangle with these two corners, both inside it, whichever way it was drawn.
QRect Spanning(const QPoint& a, const QPoint& b) {
    // QRect built from two points includes both: (30,10) and (5,40) give the corners (5,10) and
    // (30,40), 26 wide and 31 high. A click without movement therefore spans 1 by 1, which is why
    // the band methods test for more than 1.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Turns a path into text for a merge key: {0,2} becomes "/0/2/", no path becomes "-". The slash
// after each index keeps {1,2} ("/1/2/") apart from {12} ("/12/").
std::string PathKey(const dsgn::TDesignHistory::TSelection& path) {
    if (!path)
        return "-";
    std::string key = "/";
    for (std::size_t index : *path)
        key += std::to_string(index) + "/";
    return key;
}

} // namespace

// ---- TDesignerHook ----------------------------------------------------------------------------------

TDesignerHook::TDesignerHook(TWindowDesigner& designer) : designer_(designer) {}

// Keeps a guarded pointer beside the installed filter, because a widget may be destroyed before
// the hook lets go of it.
void TDesignerHook::Attach(QWidget* widget) {
    widget->installEventFilter(this);
    attached_.emplace_back(widget);
}

// Ends a running drag or band as well as the filtering, so that a later mouse event cannot
// continue a gesture on widgets that are about to be freed. Pointers that have become null are
// skipped.
void TDesignerHook::DetachAll() {
    for (const QPointer<QWidget>& widget : attached_)
        if (widget)
            widget->removeEventFilter(this);
    attached_.clear();
    dragging_ = false;
    banding_ = false;
    bandOn_ = nullptr;
}

// Returning true consumes an event, false lets the widget have it. Everything that is not input
// passes; the wheel goes to the host; of the rest only the four mouse events have an effect on the
// design, but all of it is consumed.
bool TDesignerHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsInputEvent(type))
        return false;
    // The wheel scrolls whatever hosts the surface (a scroll area), never a designed control.
    if (type == QEvent::Wheel) {
        // Sent directly to the surface's parent, past the designed widgets in between. A surface
        // without a parent drops the wheel event.
        if (QWidget* host = designer_.parentWidget())
            QCoreApplication::sendEvent(host, event);
        return true;
    }
    // Keys, hover, touch, tablet and context-menu events end here without any action. The popup is
    // opened by the release of the right button further down, not by the ContextMenu event.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return true;

    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates, since a drag moves the very widget that receives the events and
    // positions local to it would shift along.
    const QPoint global = mouse->globalPosition().toPoint();
    // Taking the focus closes an open inspector cell, whose value is then applied; that may make the
    // designed controls anew, the one under the pointer among them.
    const QPointer<QObject> alive(watched);
    // Gives false when taking the focus destroyed the watched widget. Callers evaluate it before
    // they use the watched object, and leave on false.
    auto focus = [&] {
        designer_.setFocus(Qt::MouseFocusReason);
        return !alive.isNull();
    };
    switch (type) {
    case QEvent::MouseButtonPress: {
        // The focus call stands first so that a press of another button also takes the focus; only
        // the left button goes on to select.
        if (!focus() || mouse->button() != Qt::LeftButton)
            break;
        QWidget* control = designer_.DesignedControlFor(watched);
        if (!control)
            break;
        // Shift and Ctrl mean the same here: add to or take from the selection instead of
        // replacing it.
        const bool toggles = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        dragStart_ = global;
        if (designer_.StartsBand(watched, control, global)) {
            // A click there still selects the window (or the frame); a drag selects what it encloses.
            if (!toggles)
                designer_.Select(control);
            banding_ = true;
            bandAdds_ = toggles;
            bandOn_ = control;
            break;
        }
        // Only a group of two or more gives up a member. With a single selected control the
        // modifier leaves it selected and the press can still start a drag.
        if (toggles && designer_.IsSelected(control) && designer_.Selected().size() > 1) {
            designer_.RemoveFromSelection(control);
            break;
        }
        // A plain press on a member of a group keeps the group and only makes that member the main
        // one, so that the whole group can be dragged by it; a press on any other control replaces
        // the selection.
        if (toggles)
            designer_.AddToSelection(control);
        else if (designer_.IsSelected(control))
            designer_.SetSelection(designer_.Selected(), control);
        else
            designer_.Select(control);
        // Alt held at the press switches snapping off for the whole drag; Alt pressed later does
        // so only for the moves during which it is down.
        freeDrag_ = mouse->modifiers() & Qt::AltModifier;
        dragging_ = true;
        // Has to follow the selection calls above, because it notes the start positions of
        // whatever is selected at this moment.
        designer_.BeginMoveDrag();
        break;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            const bool free = freeDrag_ || (mouse->modifiers() & Qt::AltModifier);
            // The distance is measured from the press, not from the previous move, so snapping
            // does not pile up rounding from event to event.
            designer_.DragSelectionBy(global - dragStart_, !free);
        } else if (banding_ && bandOn_) {
            designer_.DrawBand(bandOn_, dragStart_, global);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            if (dragging_) {
                dragging_ = false;
                designer_.EndMoveDrag();
            }
            if (banding_) {
                banding_ = false;
                if (bandOn_)
                    designer_.FinishBand(bandOn_, dragStart_, global, bandAdds_);
                bandOn_ = nullptr;
            }
        } else if (mouse->button() == Qt::RightButton && focus()) {
            if (QWidget* control = designer_.DesignedControlFor(watched)) {
                // A member of a selection keeps the others; its menu is its own.
                if (designer_.IsSelected(control))
                    designer_.SetSelection(designer_.Selected(), control);
                else
                    designer_.Select(control);
                // ShowPopup builds its items from the main selection, so the control under the
                // pointer must have become the main one by now.
                designer_.ShowPopup(global);
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton && focus()) {
            if (QWidget* control = designer_.DesignedControlFor(watched)) {
                // Reduces a group to this one control, since RequestHandler works on the main
                // selection. Qt delivers the second press as this event, so no new drag starts
                // with it.
                designer_.Select(control);
                designer_.RequestHandler(kClickCaption);
            }
        }
        break;
    default:
        break;
    }
    // Mouse events are consumed even when no designed control was found or the focus change
    // destroyed the widget.
    return true;
}

// ---- TWindowDesigner --------------------------------------------------------------------------------

TWindowDesigner::TWindowDesigner(QWidget* parent) : QWidget(parent) {
    setObjectName("WindowDesigner");
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole exposed area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSurfaceGrey);
    setPalette(pal);
    // Widgets without a role of their own take their parent's: the designed window and its controls
    // fill with their Window colour whatever role the host gives its background.
    setBackgroundRole(QPalette::Window);
    popup_ = new QMenu(this);
    popup_->setObjectName("DesignerPopup");
    overlay_ = std::make_unique<TSelectionOverlay>(this);
}

// CloseShown clears the selection, which ends in UpdateMarks and uses overlay_ without a test; the
// overlay therefore goes last.
TWindowDesigner::~TWindowDesigner() {
    preview_.reset();
    CloseShown();
    overlay_.reset();
}

// The factory gets the reader for the controls, while reader_ is handed to the designed window and
// to the preview. A window already shown is not rebuilt by this call.
void TWindowDesigner::SetResourceReader(TResourceReader reader) {
    reader_ = std::move(reader);
    factory_.ResourceReader = reader_;
}

// ---- showing a window ----

void TWindowDesigner::LoadWindow(const std::string& id) {
    // Loading the same id again, upper or lower case, keeps the undo steps; with another id they
    // are dropped, since they describe a different window.
    if (!ks::SameText(id, windowId_))
        history_.Clear();
    ShowWindowElement(id);
    if (!windowElement_) {
        // ShowWindowElement leaves windowId_ alone when it finds no element, so a failed load has
        // to forget the former window here.
        windowId_.clear();
        history_.Clear();
    }
}

// Forgets the id and the history too, whereas CloseShown alone keeps both for a rebuild of the
// same window.
void TWindowDesigner::CloseWindow() {
    CloseShown();
    windowId_.clear();
    history_.Clear();
}

// Builds all widgets anew after the description changed in structure. The selection is lost, so
// callers such as DropControl and PasteInto take paths beforehand and select by them afterwards.
void TWindowDesigner::Reload() {
    Select(nullptr);
    ShowWindowElement(windowId_);
}

// Takes the shown window down in order of dependence: selection with sizer and inspector first,
// then the hook, the lookup maps, and last the widgets. Neither the description nor windowId_ and
// the history are touched.
void TWindowDesigner::CloseShown() {
    if (!window_)
        return;
    Select(nullptr);
    if (hook_)
        hook_->DetachAll();
    hook_.reset();
    inGesture_ = false;
    dragStarts_.clear();
    elements_.clear();
    controls_.clear();
    // Freeing the window takes it and everything in it out of design mode.
    window_.reset();
    frame_.reset();
    windowElement_ = nullptr;
    // With window_ gone this sets the minimum size back to 0 by 0.
    UpdateExtent();
}

// Closes what is shown, finds the WINDOW element with this id and builds frame, window, controls
// and hook from it. When there is no such element the surface stays empty. Nothing is selected
// afterwards.
void TWindowDesigner::ShowWindowElement(const std::string& id) {
    CloseShown();
    // The root is asked for at each build instead of being kept, so a tree the owner has replaced
    // in the meantime is the one that gets shown.
    TXMLNode* root = root_ ? root_() : nullptr;
    TXMLNode* element = root ? root->FindChild("WINDOW", id) : nullptr;
    if (!element)
        return;
    // The argument may be windowId_ itself, as in Reload; this works because CloseShown does not
    // change that string.
    windowId_ = id;
    windowElement_ = element;

    // The frame first, so that the window lies above it; both stay hidden until all is built.
    frame_ = std::make_unique<TWindowFrame>(this);
    frame_->hide();
    window_ = std::make_unique<TKSWindow>(this);
    window_->hide();
    window_->SetResourceReader(reader_);
    // A top-level window always fills its client area; inside the surface it has to be told to. It
    // fills with the colours a running program's window has, not with the surface's grey.
    window_->setAutoFillBackground(true);
    window_->setPalette(TopLevelPalette(*window_));
    // Loaded after the palette is set, so that colours from the element go on top of the default
    // ones; ApplyEdits keeps the same order.
    window_->LoadFrom(*element);
    frame_->Follow(window_.get());
    frame_->SetStyle(*element);
    PlaceWindow(*element);
    elements_[window_.get()] = element;
    controls_[element] = window_.get();

    // The controls, each inside the widget made for its parent element, in the elements' order.
    std::vector<std::pair<TXMLNode*, QWidget*>> pending{{element, window_.get()}};
    while (!pending.empty()) {
        // Copied out before pop_back destroys the entry. The list works as a stack, so the last
        // sibling's children are made first, yet siblings are made in one loop in element order,
        // and Qt stacks later siblings above earlier ones.
        const auto [parentElement, parentWidget] = pending.back();
        pending.pop_back();
        for (const auto& child : parentElement->Children()) {
            // Skips child elements of other names together with everything below them; they get no
            // entry in the maps, and ControlOf gives null for them.
            if (!ks::SameText(child->Name, "CONTROL"))
                continue;
            QWidget* control = factory_.CreateControl(*child, parentWidget);
            // Nothing appears yet because the window is still hidden; the control becomes visible
            // together with it.
            control->show();
            elements_[control] = child.get();
            controls_[child.get()] = control;
            pending.emplace_back(child.get(), control);
        }
    }

    // Design mode: every widget of the window goes through the hook first, takes no focus and shows
    // the plain arrow.
    hook_ = std::make_unique<TDesignerHook>(*this);
    hook_->Attach(frame_.get());
    hook_->Attach(window_.get());
    window_->setFocusPolicy(Qt::NoFocus);
    // The search is recursive and also finds inner widgets that a control is made of, such as the
    // viewport of a text field. DesignedControlFor leads those back to their control. It runs
    // after all controls exist, as later widgets would not be hooked.
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        hook_->Attach(widget);
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setCursor(Qt::ArrowCursor);
    }
    ks::SetDesignMode(window_.get(), true);
    window_->show();
    UpdateExtent();
}

// The window's place is the described position plus the frame's client offset, and WriteBounds
// subtracts the same offset. With X 10 and an offset of 8 the window lies at 18 and is written
// back as 10. Negative sizes become 0.
void TWindowDesigner::PlaceWindow(const TXMLNode& element) {
    const dsgn::TBounds bounds = dsgn::WindowBounds(element);
    const QPoint offset = frame_->ClientOffset();
    window_->setGeometry(bounds.X + offset.x(), bounds.Y + offset.y(), std::max(0, bounds.W),
                         std::max(0, bounds.H));
}

// Sets the surface's minimum size so that a scroll area around it can reach the whole window, plus
// a margin. For a frameless window at x 10 with width 300, right() is 309 and the minimum width
// 325.
void TWindowDesigner::UpdateExtent() {
    QSize extent(0, 0);
    if (window_) {
        QRect used = window_->geometry();
        if (frame_ && frame_->HasFrame())
            used = used.united(frame_->geometry());
        extent = QSize(std::max(0, used.right() + 16), std::max(0, used.bottom() + 16));
    }
    // Set only on a change, which spares the host a layout pass for each step of a drag.
    if (minimumSize() != extent)
        setMinimumSize(extent);
}

// ---- lookups ----

TXMLNode* TWindowDesigner::ElementOf(const QWidget* widget) const {
    // A null widget gives null, since null is not entered as a key; DropControl relies on this
    // when ControlAt finds nothing.
    const auto it = elements_.find(widget);
    return it == elements_.end() ? nullptr : it->second;
}

QWidget* TWindowDesigner::ControlOf(const TXMLNode* element) const {
    const auto it = controls_.find(element);
    return it == controls_.end() ? nullptr : it->second;
}

// Climbs from the widget that got the event to the nearest one that has an element, so a press on
// an inner part counts for its control. The frame stands for the window, and the climb stops at
// the surface.
QWidget* TWindowDesigner::DesignedControlFor(QObject* object) const {
    if (frame_ && object == frame_.get())
        return window_.get();
    for (auto* widget = qobject_cast<QWidget*>(object); widget && widget != this;
         widget = widget->parentWidget())
        if (elements_.count(widget))
            return widget;
    return nullptr;
}

// Finds the innermost designed control at a screen position, or null. Unlike in
// DesignedControlFor, the frame does not stand for the window here: it has no element and its
// parent is the surface, so the search ends with null.
QWidget* TWindowDesigner::ControlAt(const QPoint& globalPos) const {
    if (!window_ || !isVisible())
        return nullptr;
    const QPoint local = mapFromGlobal(globalPos);
    // The point must be on the part of the surface that can be seen: inside every ancestor (the scroll
    // area's viewport clips the surface).
    for (const QWidget* at = this; at; at = at->parentWidget())
        if (!at->rect().contains(at->mapFromGlobal(globalPos)))
            return nullptr;
    for (QWidget* widget = childAt(local); widget && widget != this; widget = widget->parentWidget())
        if (elements_.count(widget))
            return widget;
    return nullptr;
}

// ---- selection ----

void TWindowDesigner::Select(QWidget* control) {
    SetSelection(control ? std::vector<QWidget*>{control} : std::vector<QWidget*>{}, control);
}

// The other selection methods end up here. It cleans the list, picks the main control, replaces
// the sizer if needed and tells inspector, marks and listeners.
void TWindowDesigner::SetSelection(const std::vector<QWidget*>& controls, QWidget* main) {
    std::vector<QWidget*> chosen;
    for (QWidget* control : controls) {
        // Drops null, widgets that are not part of the design, and repeated ones, keeping the
        // first place of each. Callers may therefore append without checking.
        if (!control || !elements_.count(control) ||
            std::find(chosen.begin(), chosen.end(), control) != chosen.end())
            continue;
        chosen.push_back(control);
    }
    // The window is selected only alone: it moves and resizes in another way than its controls.
    if (chosen.size() > 1)
        chosen.erase(std::remove(chosen.begin(), chosen.end(), window_.get()), chosen.end());
    // A main control that was filtered out is replaced by the first one left. The window with A
    // and B, the window as main, becomes A and B with A as main.
    if (std::find(chosen.begin(), chosen.end(), main) == chosen.end())
        main = chosen.empty() ? nullptr : chosen.front();
    // The sizer stays while the main control is the same. Rebuilds clear the selection first, so a
    // new widget that happens to reuse an old address cannot inherit a sizer.
    const bool sameMain = main == selection_ && sizer_;
    selected_ = std::move(chosen);
    selection_ = main;
    // Arrow-key steps made before and after a change of selection must not join into one undo
    // step.
    history_.BreakMerge();
    if (!sameMain) {
        sizer_.reset();
        if (selection_) {
            sizer_ = std::make_unique<TControlSizer>(this, selection_);
            sizer_->OnChange = [this] { SizerChanged(); };
            sizer_->OnDragStart = [this] { BeginGesture(); };
            sizer_->OnDragEnd = [this] { EndGesture(); };
        }
    }
    ShowSelection();
}

// The main control's element goes to the inspector as the shown one, the rest as its companions.
// SelectionChanged is emitted even when the set is the same as before.
void TWindowDesigner::ShowSelection() {
    if (inspector_) {
        std::vector<TXMLNode*> elements;
        for (QWidget* widget : selected_)
            if (widget != selection_)
                elements.push_back(ElementOf(widget));
        inspector_->Show(selection_ ? ElementOf(selection_) : nullptr, elements);
    }
    UpdateMarks();
    emit SelectionChanged();
}

// Marks appear only for groups and leave out the main control, which has the sizer. Positions are
// mapped to the surface because a nested control's own position is relative to its parent.
void TWindowDesigner::UpdateMarks() {
    std::vector<QRect> marks;
    if (selected_.size() > 1)
        for (QWidget* widget : selected_)
            if (widget != selection_)
                marks.emplace_back(widget->mapTo(this, QPoint(0, 0)), widget->size());
    overlay_->SetMarks(std::move(marks));
    // Puts the sizer back on top after the marks were set.
    if (sizer_)
        sizer_->Raise();
}

// The added control becomes the main one. The window does not mix with controls: adding it, or
// adding to it, starts a new selection.
void TWindowDesigner::AddToSelection(QWidget* control) {
    if (!control || !elements_.count(control))
        return;
    std::vector<QWidget*> now = selected_;
    if (control == window_.get() || selection_ == window_.get())
        now.clear();
    now.push_back(control);
    SetSelection(now, control);
}

void TWindowDesigner::RemoveFromSelection(QWidget* control) {
    std::vector<QWidget*> now = selected_;
    now.erase(std::remove(now.begin(), now.end(), control), now.end());
    // When the main control itself is removed, the last one left takes its place; otherwise the
    // main control stays.
    SetSelection(now, control == selection_ ? (now.empty() ? nullptr : now.back()) : selection_);
}

void TWindowDesigner::SelectAll() {
    if (!window_)
        return;
    std::vector<QWidget*> all;
    if (windowElement_) {
        std::vector<const TXMLNode*> pending{windowElement_};
        // In description order, depth first, so that the selection reads as the file does.
        std::vector<const TXMLNode*> ordered;
        while (!pending.empty()) {
            const TXMLNode* node = pending.back();
            pending.pop_back();
            if (node != windowElement_)
                ordered.push_back(node);
            const auto& children = node->Children();
            // Pushed in reverse because the stack gives back the last entry first: of the children
            // A and B, A is taken first, with all its descendants before B.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(it->get());
        }
        for (const TXMLNode* node : ordered)
            if (QWidget* control = ControlOf(node))
                all.push_back(control);
    }
    // A window without controls keeps its present selection.
    if (all.empty())
        return;
    // The main control stays if it is among the controls; if it was the window, SetSelection makes
    // the first control the main one.
    SetSelection(all, selection_);
}

bool TWindowDesigner::IsSelected(const QWidget* widget) const {
    return widget && std::find(selected_.begin(), selected_.end(), widget) != selected_.end();
}

// Gives the selected controls that have no selected ancestor, in description order and without the
// window. A frame selected together with a button inside it yields the frame only: the button
// moves, is copied and is deleted with it, and would otherwise be handled twice.
std::vector<QWidget*> TWindowDesigner::TopSelected() const {
    std::vector<QWidget*> top;
    for (QWidget* widget : selected_) {
        if (widget == window_.get())
            continue;
        bool inside = false;
        for (QWidget* up = widget->parentWidget(); up && up != window_.get() && !inside;
             up = up->parentWidget())
            inside = IsSelected(up);
        if (!inside)
            top.push_back(widget);
    }
    // Description order: the order of the elements' paths.
    std::vector<std::pair<dsgn::TPath, QWidget*>> keyed;
    for (QWidget* widget : top)
        if (windowElement_)
            if (auto path = dsgn::PathOf(*windowElement_, ElementOf(widget)))
                keyed.emplace_back(std::move(*path), widget);
    // Copying and duplicating thus follow the order of the description, not the order in which the
    // controls were clicked.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    top.clear();
    for (auto& [path, widget] : keyed)
        top.push_back(widget);
    return top;
}

// SelectPaths makes the first path's control the main one, so putting the main control first here
// lets the pair carry it across a rebuild.
std::vector<dsgn::TPath> TWindowDesigner::SelectedPaths() const {
    std::vector<dsgn::TPath> paths;
    if (!windowElement_)
        return paths;
    // The main one first.
    if (selection_)
        if (auto path = dsgn::PathOf(*windowElement_, ElementOf(selection_)))
            paths.push_back(std::move(*path));
    for (QWidget* widget : selected_)
        if (widget != selection_)
            if (auto path = dsgn::PathOf(*windowElement_, ElementOf(widget)))
                paths.push_back(std::move(*path));
    return paths;
}

// Paths that lead to no control are dropped; if none is left the selection is cleared.
void TWindowDesigner::SelectPaths(const std::vector<dsgn::TPath>& paths) {
    std::vector<QWidget*> controls;
    if (windowElement_)
        for (const dsgn::TPath& path : paths)
            if (QWidget* control = ControlOf(dsgn::NodeAt(*windowElement_, path)))
                controls.push_back(control);
    SetSelection(controls, controls.empty() ? nullptr : controls.front());
}

// Joins the kind of edit and all selected paths. Moving the controls at {0} and {2} gives
// "move/0//2/", so repeated steps share a key only for the same kind of edit and the same
// selection.
std::string TWindowDesigner::SelectionKey(const char* what) const {
    std::string key = what;
    for (const dsgn::TPath& path : SelectedPaths())
        key += PathKey(path);
    return key;
}

// Only the main control's path goes into the history, so after undoing an edit of a group a single
// control is selected.
dsgn::TDesignHistory::TSelection TWindowDesigner::SelectionPath() const {
    if (!selection_ || !windowElement_)
        return std::nullopt;
    return dsgn::PathOf(*windowElement_, ElementOf(selection_));
}

void TWindowDesigner::SelectPath(const dsgn::TDesignHistory::TSelection& path) {
    if (!path || !windowElement_) {
        Select(nullptr);
        return;
    }
    Select(ControlOf(dsgn::NodeAt(*windowElement_, *path)));
}

void TWindowDesigner::RefreshInspector() {
    if (inspector_)
        inspector_->Refresh();
}

// ---- edits ----

void TWindowDesigner::BeginGesture() {
    // From here to EndGesture all edits make one undo step: the first BeforeEdit records the state
    // and the others return early. A press without movement calls no BeforeEdit and records
    // nothing.
    inGesture_ = true;
    gestureRecorded_ = false;
    history_.BreakMerge();
}

void TWindowDesigner::EndGesture() {
    inGesture_ = false;
    gestureRecorded_ = false;
}

// Must run before the element is changed, because the history records its present content. Within
// a gesture only the first call records; outside one, each call passes the merge key on to the
// history.
void TWindowDesigner::BeforeEdit(const std::string& mergeKey) {
    if (!windowElement_)
        return;
    if (inGesture_) {
        if (gestureRecorded_)
            return;
        gestureRecorded_ = true;
        history_.Record(*windowElement_, SelectionPath());
        return;
    }
    history_.Record(*windowElement_, SelectionPath(), mergeKey);
}

// A value that leaves the element as it is makes no undo step.
void TWindowDesigner::BeforeInspectorEdit(bool changes) {
    if (changes)
        BeforeEdit();
}

// Copies the widget's geometry into its element, the opposite direction of ApplyEdits. Without the
// size flag W and H stay untouched, so a plain move does not add them to an element that lacks
// them.
void TWindowDesigner::WriteBounds(QWidget* widget, bool size) {
    TXMLNode* element = ElementOf(widget);
    if (!element)
        return;
    QPoint pos = widget->pos();
    if (widget == window_.get())
        pos -= frame_->ClientOffset();
    element->SetAttribute("X", std::to_string(pos.x()));
    element->SetAttribute("Y", std::to_string(pos.y()));
    if (size) {
        element->SetAttribute("W", std::to_string(widget->width()));
        element->SetAttribute("H", std::to_string(widget->height()));
    }
}

// Brings everything that follows the geometry up to date; called once after all widgets of an edit
// have moved.
void TWindowDesigner::AfterGeometryChange() {
    if (sizer_)
        sizer_->Reposition();
    UpdateMarks();
    RefreshInspector();
    UpdateExtent();
}

void TWindowDesigner::MoveSelection(int left, int top) {
    if (moveLock_ || !selection_)
        return;
    // The target is meant for the main control, and the others move by the same distance: main
    // from (10,10) to (25,10) takes a control at (40,60) to (55,60).
    const QPoint delta = QPoint(left, top) - selection_->pos();
    if (delta.isNull())
        return;
    BeforeEdit();
    if (selection_ == window_.get()) {
        selection_->move(left, top);
        WriteBounds(selection_, false);
    } else {
        for (QWidget* widget : TopSelected()) {
            widget->move(widget->pos() + delta);
            WriteBounds(widget, false);
        }
        // The main control inside a moved frame moved with it already.
        if (!IsSelected(selection_) || selection_->pos() != QPoint(left, top)) {
            selection_->move(left, top);
            WriteBounds(selection_, false);
        }
    }
    AfterGeometryChange();
}

// Notes where each dragged control starts, the main one in first place, which DragSelectionBy
// depends on. For the window the list stays empty and the drag moves nothing.
void TWindowDesigner::BeginMoveDrag() {
    dragStarts_.clear();
    if (selection_ && selection_ != window_.get()) {
        dragStarts_.emplace_back(selection_, selection_->pos());
        for (QWidget* widget : TopSelected())
            if (widget != selection_)
                dragStarts_.emplace_back(widget, widget->pos());
    }
    BeginGesture();
}

void TWindowDesigner::DragSelectionBy(QPoint delta, bool snap) {
    if (moveLock_ || dragStarts_.empty() || !dragStarts_.front().first)
        return;
    const QPoint mainStart = dragStarts_.front().second;
    if (snap && snapToGrid_) {
        const QPoint to = mainStart + delta;
        // Only the main control is aligned to the grid; the others keep their distance to it. If
        // it starts at x 13 and SnapToGrid turns the target 27 into 24, all move by 11.
        delta = QPoint(dsgn::SnapToGrid(to.x()), dsgn::SnapToGrid(to.y())) - mainStart;
    }
    // Leaves before BeforeEdit, so small pointer movements within one grid step neither record nor
    // write anything.
    if (dragStarts_.front().first->pos() == mainStart + delta)
        return;
    BeforeEdit();
    const std::vector<QWidget*> top = TopSelected();
    for (const auto& [widget, start] : dragStarts_) {
        if (!widget)
            continue;
        // The main control inside a dragged frame goes with the frame.
        if (widget == selection_ && std::find(top.begin(), top.end(), widget) == top.end() &&
            dragStarts_.size() > 1)
            continue;
        // Counted from the noted start, not from the present position, since the distance covers
        // the whole drag so far.
        widget->move(start + delta);
        WriteBounds(widget, false);
    }
    AfterGeometryChange();
}

void TWindowDesigner::EndMoveDrag() {
    dragStarts_.clear();
    EndGesture();
}

void TWindowDesigner::SizerChanged() {
    if (!selection_)
        return;
    // The sizer has already changed the widget, but the history records the element, which still
    // holds the old bounds until the next line.
    BeforeEdit();
    WriteBounds(selection_, true);
    UpdateMarks();
    RefreshInspector();
    UpdateExtent();
}

void TWindowDesigner::NudgeSelection(int dx, int dy) {
    if (moveLock_ || !selection_)
        return;
    // Key presses that follow each other on the same selection carry the same merge key.
    BeforeEdit(SelectionKey("move"));
    const std::vector<QWidget*> moved =
        selection_ == window_.get() ? std::vector<QWidget*>{selection_} : TopSelected();
    // TopSelected leaves the window out, hence the separate list for it above.
    for (QWidget* widget : moved) {
        widget->move(widget->pos() + QPoint(dx, dy));
        WriteBounds(widget, false);
    }
    AfterGeometryChange();
}

void TWindowDesigner::ResizeSelection(int dw, int dh) {
    if (!selection_)
        return;
    BeforeEdit(SelectionKey("size"));
    // Uses all selected controls, nested ones too, because a control does not take its size from
    // its parent as it does its position. Sizes stop at 0.
    for (QWidget* widget : selected_) {
        widget->resize(std::max(0, widget->width() + dw), std::max(0, widget->height() + dh));
        WriteBounds(widget, true);
    }
    AfterGeometryChange();
}

// ---- selection rectangle ----

bool TWindowDesigner::StartsBand(QObject* watched, QWidget* control, const QPoint& globalPos) const {
    // Decides whether a press starts a selection rectangle or a drag. On the window it is the
    // rectangle; on a Frame or Box only a press on the widget itself counts, away from its edges.
    // In one of 100 by 80, a press at (50,40) starts the rectangle, at (50,10) a drag.
    if (!control)
        return false;
    if (control == window_.get())
        return true;
    const TXMLNode* element = ElementOf(control);
    if (watched != control || !element)
        return false;
    const std::string kind = element->GetAttribute("type");
    if (!ks::SameText(kind, "Frame") && !ks::SameText(kind, "Box"))
        return false;
    // The caption strip and the border still take the frame itself along.
    return control->rect().adjusted(4, 16, -4, -4).contains(control->mapFromGlobal(globalPos));
}

void TWindowDesigner::DrawBand(QWidget* on, const QPoint& fromGlobal, const QPoint& toGlobal) {
    if (!on)
        return;
    const QRect band = Spanning(mapFromGlobal(fromGlobal), mapFromGlobal(toGlobal));
    // An empty rectangle removes the band, so a press without movement shows none.
    overlay_->SetBand(band.width() > 1 || band.height() > 1 ? band : QRect());
}

void TWindowDesigner::FinishBand(QWidget* on, const QPoint& fromGlobal, const QPoint& toGlobal, bool adds) {
    // Removed before the tests below, so that the band also vanishes when the method returns
    // early.
    overlay_->SetBand(QRect());
    const QRect band = Spanning(fromGlobal, toGlobal);
    if (!on || !elements_.count(on))
        return;
    const TXMLNode* parent = ElementOf(on);
    std::vector<QWidget*> hit;
    if (band.width() > 1 || band.height() > 1)
        for (const auto& child : parent->Children())
            if (QWidget* control = ControlOf(child.get())) {
                const QRect bounds(control->mapToGlobal(QPoint(0, 0)), control->size());
                // Overlapping is enough; the band need not contain the whole control. Only direct
                // children of the widget where the band began are tested, both rectangles in
                // screen coordinates.
                if (bounds.intersects(band))
                    hit.push_back(control);
            }
    // With nothing hit the container itself is selected, except when adding, where the selection
    // stays as it was.
    if (hit.empty()) {
        if (!adds)
            Select(on);
        return;
    }
    if (adds && selection_ != window_.get()) {
        std::vector<QWidget*> all = selected_;
        all.insert(all.end(), hit.begin(), hit.end());
        // The present main control keeps its role, and SetSelection drops controls that were
        // selected already.
        SetSelection(all, selection_ ? selection_ : hit.front());
        return;
    }
    SetSelection(hit, hit.front());
}

void TWindowDesigner::DropControl(const std::string& kind, const QPoint& globalPos,
                                  std::optional<QPoint> corner) {
    QWidget* target = ControlAt(globalPos);
    TXMLNode* parent = ElementOf(target);
    if (!parent || kind.empty())
        return;
    // Where the preview's top-left corner was: the pointer stays 5 pixels right of its left edge and 5
    // pixels above its bottom edge.
    const dsgn::TBounds size = dsgn::DropSize(definitions_, kind);
    // The position is relative to the widget dropped on, which becomes the parent. For a height of
    // 25 the corner lies 5 left of and 20 above the pointer: a drop at (50,60) puts the control at
    // (45,40).
    const QPoint at =
        corner ? target->mapFromGlobal(*corner) : target->mapFromGlobal(globalPos) - QPoint(5, size.H - 5);
    BeforeEdit();
    const std::string id = dsgn::UniqueId(*windowElement_, dsgn::IdPrefix(kind));
    TXMLNode* added = parent->AddChild(dsgn::NewControl(kind, id, at.x(), at.y(), size.W, size.H));
    // Taken before Reload frees the widgets, so that the new control can be found again among the
    // rebuilt ones.
    const auto path = dsgn::PathOf(*windowElement_, added);
    Reload();
    SelectPath(path);
    // The keys act on the new control next (Delete, arrows, undo).
    setFocus(Qt::OtherFocusReason);
}

// Works on TopSelected, since deleting a frame also frees the elements inside it, and a pointer to
// one of those would no longer be valid when its turn came.
void TWindowDesigner::DeleteSelection() {
    // The window itself stays: its description goes only with Remove Window, which also removes its
    // class file.
    std::vector<TXMLNode*> doomed;
    for (QWidget* widget : TopSelected())
        if (TXMLNode* element = ElementOf(widget); element && element->Parent())
            doomed.push_back(element);
    if (doomed.empty())
        return;
    // Before the selection is cleared, because the history also records the selected path.
    BeforeEdit();
    // Makes the inspector let go of the elements before they are freed.
    Select(nullptr);
    for (TXMLNode* element : doomed)
        element->Parent()->DeleteChild(element);
    Reload();
}

// ---- clipboard ----

bool TWindowDesigner::CopySelection() {
    std::vector<const TXMLNode*> elements;
    for (QWidget* widget : TopSelected())
        elements.push_back(ElementOf(widget));
    if (elements.empty())
        return false;
    const std::string text = dsgn::ControlsToXml(elements);
    auto data = std::make_unique<QMimeData>();
    const QByteArray bytes = QByteArray::fromStdString(text);
    // Offered in two forms: the designer's own format, which Paste prefers, and plain text for
    // other programs.
    data->setData(QString::fromLatin1(dsgn::kControlsMime), bytes);
    data->setText(QString::fromUtf8(bytes));
    // The clipboard takes ownership of the data, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

bool TWindowDesigner::CutSelection() {
    // Nothing is deleted unless the copy was made; with only the window selected both are refused.
    if (!CopySelection())
        return false;
    DeleteSelection();
    return true;
}

// Pastes into a selected Frame or Box, beside any other selected control, and otherwise straight
// into the window.
TXMLNode* TWindowDesigner::PasteTarget() const {
    if (!selection_ || selection_ == window_.get())
        return windowElement_;
    TXMLNode* element = ElementOf(selection_);
    if (!element)
        return windowElement_;
    const std::string kind = element->GetAttribute("type");
    if (ks::SameText(kind, "Frame") || ks::SameText(kind, "Box"))
        return element;
    return element->Parent() ? element->Parent() : windowElement_;
}

bool TWindowDesigner::Paste() {
    if (!windowElement_)
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    const QString mime = QString::fromLatin1(dsgn::kControlsMime);
    // Falls back to plain text, so controls copied as XML text from an editor can be pasted as
    // well.
    const std::string text =
        data->hasFormat(mime) ? data->data(mime).toStdString() : data->text().toUtf8().toStdString();
    return PasteInto(PasteTarget(), dsgn::ControlsFromXml(text));
}

bool TWindowDesigner::DuplicateSelection() {
    const std::vector<QWidget*> top = TopSelected();
    if (top.empty())
        return false;
    std::vector<std::unique_ptr<TXMLNode>> copies;
    for (QWidget* widget : top)
        copies.push_back(dsgn::CloneElement(*ElementOf(widget)));
    // All copies go to the parent of the first control in description order, even those taken from
    // another parent. The clipboard is not used.
    TXMLNode* parent = ElementOf(top.front())->Parent();
    return PasteInto(parent ? parent : windowElement_, std::move(copies));
}

// Shared end of Paste and DuplicateSelection: adapts the new controls to the window, adds them,
// rebuilds and selects them. Gives false, with nothing recorded, when there is nothing to add.
bool TWindowDesigner::PasteInto(TXMLNode* parent, std::vector<std::unique_ptr<TXMLNode>> controls) {
    if (!parent || !windowElement_ || controls.empty())
        return false;
    const std::string window = windowId_;
    // Done while the new controls are still outside the tree, so they are compared with the
    // window's present content only. Without a HasHandler callback no handler counts as existing.
    dsgn::PrepareForPaste(controls, *windowElement_, [this, &window](const std::string& handler) {
        return HasHandler && HasHandler(window, handler);
    });
    dsgn::OffsetForPaste(controls, *parent);
    BeforeEdit();
    std::vector<dsgn::TPath> paths;
    for (auto& control : controls) {
        TXMLNode* added = parent->AddChild(std::move(control));
        if (auto path = dsgn::PathOf(*windowElement_, added))
            paths.push_back(std::move(*path));
    }
    Reload();
    SelectPaths(paths);
    setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- tab order ----

bool TWindowDesigner::SetTabOrderFromSelection() {
    // Numbers the controls from 0 in the order they were selected: clicking C, A and B with Shift
    // gives C 0, A 1 and B 2. The window is left out.
    std::vector<TXMLNode*> elements;
    for (QWidget* widget : selected_)
        if (widget != window_.get())
            if (TXMLNode* element = ElementOf(widget))
                elements.push_back(element);
    if (elements.empty())
        return false;
    BeforeEdit();
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i]->SetAttribute("tabIndex", std::to_string(i));
    RefreshInspector();
    return true;
}

// ---- preview ----

TKSWindow* TWindowDesigner::ShowPreview() {
    // One preview at a time: the former one is closed even if no new one can be made.
    preview_.reset();
    if (!windowElement_)
        return nullptr;
    const TXMLNode& element = *windowElement_;
    const dsgn::TBounds bounds = dsgn::WindowBounds(element);
    // A separate top-level window built from the same element, without hook or design mode, so its
    // controls react to input. It is not updated by later edits.
    auto preview = std::make_unique<TKSWindow>();
    preview->setObjectName("DesignerPreview");
    // The frame a running program's window gets from the same attributes.
    Qt::WindowFlags flags = Qt::Window;
    // Only the value "0" fixes the size; a missing attribute leaves the window resizable.
    const bool fixed = element.GetAttribute("sizeable") == "0";
    if (element.GetAttribute("sysframe") == "0")
        flags |= Qt::FramelessWindowHint;
    else if (fixed)
        flags |= Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    preview->setWindowFlags(flags);
    preview->SetResourceReader(reader_);
    const QSize size(std::max(0, bounds.W), std::max(0, bounds.H));
    preview->resize(size);
    if (fixed)
        preview->setFixedSize(size);
    preview->setWindowTitle(QStringLiteral("Kestrum Window"));
    preview->LoadFrom(element);
    factory_.CreateChildren(element, preview.get());
    // Over the designer, where the window is being designed.
    const QRect over = QRect(mapToGlobal(QPoint(0, 0)), this->size());
    preview->move(over.center() - QPoint(size.width() / 2, size.height() / 2));
    preview->show();
    preview->raise();
    preview->activateWindow();
    preview_ = std::move(preview);
    return preview_.get();
}

// ---- arranging ----

bool TWindowDesigner::ArrangeSelection(dsgn::TArrange op) {
    const std::vector<QWidget*> top = TopSelected();
    if (top.size() < 2)
        return false;
    std::vector<dsgn::TBounds> bounds;
    // Stays 0, the first in description order, when the main control lies inside another selected
    // one and is therefore not in the list.
    std::size_t reference = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const QRect g = top[i]->geometry();
        bounds.push_back({g.x(), g.y(), g.width(), g.height()});
        if (top[i] == selection_)
            reference = i;
    }
    const std::vector<dsgn::TBounds> after = dsgn::Arrange(op, bounds, reference);
    // An arrangement that is already in place makes no undo step.
    if (after == bounds)
        return false;
    BeforeEdit();
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (after[i] == bounds[i])
            continue;
        top[i]->setGeometry(after[i].X, after[i].Y, std::max(0, after[i].W), std::max(0, after[i].H));
        // W and H are written only if this control's size changed, so aligning touches positions
        // alone.
        WriteBounds(top[i], after[i].W != bounds[i].W || after[i].H != bounds[i].H);
    }
    AfterGeometryChange();
    return true;
}

bool TWindowDesigner::BringToFront() {
    return Reorder(true);
}

bool TWindowDesigner::SendToBack() {
    return Reorder(false);
}

// Moves the selected elements to the end of their parent's children (front) or to the start
// (back), as later siblings lie above earlier ones. Moved and unmoved elements each keep their
// order among themselves.
bool TWindowDesigner::Reorder(bool toFront) {
    std::vector<TXMLNode*> moved;
    for (QWidget* widget : TopSelected())
        if (TXMLNode* element = ElementOf(widget); element && element->Parent())
            moved.push_back(element);
    if (moved.empty())
        return false;
    const auto isMoved = [&](const TXMLNode* node) {
        return std::find(moved.begin(), moved.end(), node) != moved.end();
    };
    // The parents in the order first met; each gets its children back in the new order.
    std::vector<TXMLNode*> parents;
    for (TXMLNode* element : moved)
        if (std::find(parents.begin(), parents.end(), element->Parent()) == parents.end())
            parents.push_back(element->Parent());
    bool changes = false;
    // Works out the new order without changing anything yet. With A, B, C, D and B moved, front
    // gives A, C, D, B and back gives B, A, C, D.
    for (TXMLNode* parent : parents) {
        std::vector<const TXMLNode*> order;
        for (const auto& child : parent->Children())
            if (isMoved(child.get()) != toFront)
                order.push_back(child.get());
        for (const auto& child : parent->Children())
            if (isMoved(child.get()) == toFront)
                order.push_back(child.get());
        for (std::size_t i = 0; i < order.size(); ++i)
            changes = changes || parent->Child(i) != order[i];
    }
    if (!changes)
        return false;
    BeforeEdit();
    const std::vector<QWidget*> keep = selected_;
    QWidget* main = selection_;
    // Elements and not paths are kept here, since paths would point to other controls after the
    // reordering.
    std::vector<const TXMLNode*> keptElements;
    for (QWidget* widget : keep)
        keptElements.push_back(ElementOf(widget));
    const TXMLNode* mainElement = ElementOf(main);
    for (TXMLNode* parent : parents) {
        std::vector<std::unique_ptr<TXMLNode>> children;
        while (parent->ChildCount() > 0)
            children.push_back(parent->RemoveChild(parent->Child(0)));
        // The first pass adds the group that comes first, the second the other. Entries moved out
        // in the first pass are null and skipped in the second.
        for (int pass = 0; pass < 2; ++pass)
            for (auto& child : children)
                if (child && (isMoved(child.get()) == toFront) == (pass == 1))
                    parent->AddChild(std::move(child));
    }
    // The elements stay the same objects: only their places changed.
    Select(nullptr);
    ShowWindowElement(windowId_);
    std::vector<QWidget*> again;
    for (const TXMLNode* element : keptElements)
        if (QWidget* widget = ControlOf(element))
            again.push_back(widget);
    SetSelection(again, ControlOf(mainElement));
    return true;
}

void TWindowDesigner::RequestHandler(const std::string& caption) {
    TXMLNode* element = selection_ ? ElementOf(selection_) : nullptr;
    // Asked beforehand, because the state must be recorded before the next call may write a
    // handler name into the element.
    if (dsgn::RequestHandlerChanges(element, caption))
        BeforeEdit();
    const std::string handler = dsgn::RequestHandler(element, caption);
    if (element)
        RefreshInspector();
    // Delivered after the event that asked for it: the receiver may end the design, which frees the
    // widget whose event is being handled.
    QMetaObject::invokeMethod(
        this,
        [this, id = windowId_, handler] {
            // The callback is looked up on delivery, while id and handler are copies, since the
            // shown window may change in between. Qt drops the call if the designer is destroyed
            // first.
            if (OnHandlerRequest)
                OnHandlerRequest(id, handler);
        },
        Qt::QueuedConnection);
}

void TWindowDesigner::ApplyEdits() {
    // Carries attributes the inspector has written over to the widgets. Recording for undo has
    // happened by then through BeforeInspectorEdit.
    TXMLNode* element = ElementOf(selection_);
    if (!element)
        return;
    if (selected_.size() > 1) {
        // The inspector set a common property of several controls: each takes its element again; a
        // change that needs another widget makes them all anew.
        bool remake = false;
        for (QWidget* widget : selected_) {
            const TXMLNode* each = ElementOf(widget);
            IKSControl* control = QueryKSControl(widget);
            if (!each || !control)
                continue;
            const bool multiline =
                ks::SameText(each->GetAttribute("type"), "Input") && each->GetAttribute("multiline") == "1";
            // Compares the wanted kind with the actual widget: multiline "1" on a QPlainTextEdit
            // fits, while any other value on one calls for a rebuild.
            remake = remake || (control->GetType() == "Input" &&
                                multiline != (qobject_cast<QPlainTextEdit*>(widget) != nullptr));
        }
        if (remake) {
            // Taken while the widgets still exist, with the main control first, so that
            // SelectPaths restores the whole group.
            const auto paths = SelectedPaths();
            Select(nullptr);
            ShowWindowElement(windowId_);
            SelectPaths(paths);
            return;
        }
        for (QWidget* widget : selected_)
            if (IKSControl* control = QueryKSControl(widget))
                control->SetAttributes(*ElementOf(widget));
        if (sizer_)
            sizer_->Reposition();
        UpdateMarks();
        UpdateExtent();
        return;
    }
    if (selection_ == window_.get()) {
        // From the running program's colours again, so that a bgColor taken away shows as it will run.
        window_->setPalette(TopLevelPalette(*window_));
        window_->LoadFrom(*element);
        frame_->SetStyle(*element);
        PlaceWindow(*element);
    } else if (IKSControl* control = QueryKSControl(selection_)) {
        // `multiline` decides which widget an Input is made of: a change of it makes the control anew.
        const bool multiline =
            ks::SameText(element->GetAttribute("type"), "Input") && element->GetAttribute("multiline") == "1";
        if (control->GetType() == "Input" &&
            multiline != (qobject_cast<QPlainTextEdit*>(selection_) != nullptr)) {
            const auto path = SelectionPath();
            Select(nullptr);
            ShowWindowElement(windowId_);
            SelectPath(path);
            return;
        }
        control->SetAttributes(*element);
    }
    if (sizer_)
        sizer_->Reposition();
    UpdateExtent();
}

void TWindowDesigner::ShowPopup(const QPoint& globalPos) {
    // Also deletes the former items, which the menu owns, and their connections with them.
    popup_->clear();
    const TXMLNode* element = ElementOf(selection_);
    std::vector<std::string> events =
        element ? dsgn::EventsOf(*element, definitions_) : std::vector<std::string>{};
    // A kind whose definition names no event still offers the click, as it always did.
    if (events.empty())
        events.emplace_back("onClick");
    for (const std::string& event : events) {
        const std::string caption = dsgn::EventCaption(event);
        QAction* item = popup_->addAction(QString::fromStdString(caption));
        connect(item, &QAction::triggered, this, [this, caption] { RequestHandler(caption); });
    }
    // Returns at once instead of waiting for a choice, so the event filter that called it can
    // finish first.
    popup_->popup(globalPos);
}

bool TWindowDesigner::Undo() {
    if (!windowElement_ || !history_.CanUndo())
        return false;
    // Read before the selection is cleared and given to the history along with the present state.
    // Clearing comes next so that the inspector holds no element while the content is replaced.
    const auto selection = SelectionPath();
    Select(nullptr);
    const auto restored = history_.Undo(*windowElement_, selection);
    ShowWindowElement(windowId_);
    // The result is an optional path inside an optional; both kinds of nothing become no path,
    // which clears the selection.
    SelectPath(restored.value_or(std::nullopt));
    return true;
}

bool TWindowDesigner::Redo() {
    if (!windowElement_ || !history_.CanRedo())
        return false;
    // Same order as in Undo, and for the same reasons.
    const auto selection = SelectionPath();
    Select(nullptr);
    const auto restored = history_.Redo(*windowElement_, selection);
    ShowWindowElement(windowId_);
    SelectPath(restored.value_or(std::nullopt));
    return true;
}

// ---- the surface ----

void TWindowDesigner::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Silver lies under a grey crossed-line pattern, which paints only its lines.
    painter.fillRect(event->rect(), kSurfaceSilver);
    painter.fillRect(event->rect(), QBrush(kSurfaceGrey, Qt::DiagCrossPattern));
}

void TWindowDesigner::mousePressEvent(QMouseEvent* event) {
    // Only presses on the bare surface arrive here. Taking the focus first lets an open inspector
    // cell apply its value to the control that is still selected.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        Select(nullptr);
}

namespace {

// The designer's own keys with Ctrl: select all, cut, copy, paste, duplicate.
bool IsDesignerCtrlKey(int key) {
    // R, the preview, belongs to the set too. Undo and redo do not: they are handled in
    // keyPressEvent but do not override shortcuts around the designer.
    return key == Qt::Key_A || key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_D ||
           key == Qt::Key_R;
}

// Leaves out the keypad flag, so arrow keys that carry it still count as pressed without
// modifiers.
Qt::KeyboardModifiers KeyMods(const QKeyEvent* event) {
    return event->modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

bool TWindowDesigner::event(QEvent* event) {
    // The designer's keys win over shortcuts of the windows around it (an editor's copy and paste)
    // while the surface has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (KeyMods(key) == Qt::ControlModifier && IsDesignerCtrlKey(key->key())) {
            // Accepting this event makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TWindowDesigner::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = KeyMods(event);
    const bool shift = mods == Qt::ShiftModifier;
    const bool plain = mods == Qt::NoModifier;
    if (mods == Qt::ControlModifier && IsDesignerCtrlKey(event->key())) {
        switch (event->key()) {
        case Qt::Key_A:
            SelectAll();
            break;
        case Qt::Key_X:
            CutSelection();
            break;
        case Qt::Key_C:
            CopySelection();
            break;
        case Qt::Key_V:
            Paste();
            break;
        case Qt::Key_R:
            ShowPreview();
            break;
        // Only D is left here, as the test above lets no other key in.
        default:
            DuplicateSelection();
            break;
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        if (plain) {
            DeleteSelection();
            return;
        }
        break;
    case Qt::Key_Z:
        if (mods == Qt::ControlModifier) {
            Undo();
            return;
        }
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            Redo();
            return;
        }
        break;
    case Qt::Key_Y:
        if (mods == Qt::ControlModifier) {
            Redo();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!plain && !shift)
            break;
        // One pixel per press: Right moves by (1,0), and with Shift it widens by 1 instead. Other
        // modifiers have left the switch already.
        const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        const int dy = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        if (shift)
            ResizeSelection(dx, dy);
        else
            NudgeSelection(dx, dy);
        return;
    }
    default:
        break;
    }
    // Keys without a meaning here go to the base class, which ignores them so that the parent
    // widgets get their turn.
    QWidget::keyPressEvent(event);
}
