// The window designer surface and its design-mode filter.

#include "designer/WindowDesigner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "designer/ControlSizer.h"
#include "designer/DsgnRules.h"
#include "designer/ObjectInspector.h"
#include "designer/WndFrame.h"
#include "shared/controls/KSWnd.h"

namespace {

const QColor kSurfaceGrey(0x80, 0x80, 0x80);
const QColor kSurfaceSilver(0xC0, 0xC0, 0xC0);
const char* const kClickCaption = "onClick()";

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

void TDesignerHook::Attach(QWidget* widget) {
    widget->installEventFilter(this);
    attached_.emplace_back(widget);
}

void TDesignerHook::DetachAll() {
    for (const QPointer<QWidget>& widget : attached_)
        if (widget)
            widget->removeEventFilter(this);
    attached_.clear();
    dragging_ = false;
}

bool TDesignerHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsInputEvent(type))
        return false;
    // The wheel scrolls whatever hosts the surface (a scroll area), never a designed control.
    if (type == QEvent::Wheel) {
        if (QWidget* host = designer_.parentWidget())
            QCoreApplication::sendEvent(host, event);
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return true;

    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    // Taking the focus closes an open inspector cell, whose value is then applied; that may make the
    // designed controls anew, the one under the pointer among them.
    const QPointer<QObject> alive(watched);
    auto focus = [&] {
        designer_.setFocus(Qt::MouseFocusReason);
        return !alive.isNull();
    };
    switch (type) {
    case QEvent::MouseButtonPress:
        if (focus() && mouse->button() == Qt::LeftButton)
            if (QWidget* control = designer_.DesignedControlFor(watched)) {
                designer_.Select(control);
                dragStart_ = global;
                startPos_ = control->pos();
                dragging_ = true;
                designer_.BeginGesture();
            }
        break;
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint to = startPos_ + (global - dragStart_);
            designer_.MoveSelection(to.x(), to.y());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            if (dragging_) {
                dragging_ = false;
                designer_.EndGesture();
            }
        } else if (mouse->button() == Qt::RightButton && focus()) {
            if (QWidget* control = designer_.DesignedControlFor(watched)) {
                designer_.Select(control);
                designer_.ShowPopup(global);
            }
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton && focus()) {
            if (QWidget* control = designer_.DesignedControlFor(watched)) {
                designer_.Select(control);
                designer_.RequestHandler(kClickCaption);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

// ---- TWindowDesigner --------------------------------------------------------------------------------

TWindowDesigner::TWindowDesigner(QWidget* parent) : QWidget(parent) {
    setObjectName("WindowDesigner");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSurfaceGrey);
    setPalette(pal);
    // Widgets without a role of their own take their parent's: the designed window and its controls
    // fill with their Window colour whatever role the host gives its background.
    setBackgroundRole(QPalette::Window);
    popup_ = new QMenu(this);
    popup_->setObjectName("DesignerPopup");
}

TWindowDesigner::~TWindowDesigner() {
    CloseShown();
}

void TWindowDesigner::SetResourceReader(TResourceReader reader) {
    reader_ = std::move(reader);
    factory_.ResourceReader = reader_;
}

// ---- showing a window ----

void TWindowDesigner::LoadWindow(const std::string& id) {
    if (!ks::SameText(id, windowId_))
        history_.Clear();
    ShowWindowElement(id);
    if (!windowElement_) {
        windowId_.clear();
        history_.Clear();
    }
}

void TWindowDesigner::CloseWindow() {
    CloseShown();
    windowId_.clear();
    history_.Clear();
}

void TWindowDesigner::Reload() {
    Select(nullptr);
    ShowWindowElement(windowId_);
}

void TWindowDesigner::CloseShown() {
    if (!window_)
        return;
    Select(nullptr);
    if (hook_)
        hook_->DetachAll();
    hook_.reset();
    inGesture_ = false;
    elements_.clear();
    controls_.clear();
    // Freeing the window takes it and everything in it out of design mode.
    window_.reset();
    frame_.reset();
    windowElement_ = nullptr;
    UpdateExtent();
}

void TWindowDesigner::ShowWindowElement(const std::string& id) {
    CloseShown();
    TXMLNode* root = root_ ? root_() : nullptr;
    TXMLNode* element = root ? root->FindChild("WINDOW", id) : nullptr;
    if (!element)
        return;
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
    window_->LoadFrom(*element);
    frame_->Follow(window_.get());
    frame_->SetStyle(*element);
    PlaceWindow(*element);
    elements_[window_.get()] = element;
    controls_[element] = window_.get();

    // The controls, each inside the widget made for its parent element, in the elements' order.
    std::vector<std::pair<TXMLNode*, QWidget*>> pending{{element, window_.get()}};
    while (!pending.empty()) {
        const auto [parentElement, parentWidget] = pending.back();
        pending.pop_back();
        for (const auto& child : parentElement->Children()) {
            if (!ks::SameText(child->Name, "CONTROL"))
                continue;
            QWidget* control = factory_.CreateControl(*child, parentWidget);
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
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        hook_->Attach(widget);
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setCursor(Qt::ArrowCursor);
    }
    ks::SetDesignMode(window_.get(), true);
    window_->show();
    UpdateExtent();
}

void TWindowDesigner::PlaceWindow(const TXMLNode& element) {
    const dsgn::TBounds bounds = dsgn::WindowBounds(element);
    const QPoint offset = frame_->ClientOffset();
    window_->setGeometry(bounds.X + offset.x(), bounds.Y + offset.y(), std::max(0, bounds.W),
                         std::max(0, bounds.H));
}

void TWindowDesigner::UpdateExtent() {
    QSize extent(0, 0);
    if (window_) {
        QRect used = window_->geometry();
        if (frame_ && frame_->HasFrame())
            used = used.united(frame_->geometry());
        extent = QSize(std::max(0, used.right() + 16), std::max(0, used.bottom() + 16));
    }
    if (minimumSize() != extent)
        setMinimumSize(extent);
}

// ---- lookups ----

TXMLNode* TWindowDesigner::ElementOf(const QWidget* widget) const {
    const auto it = elements_.find(widget);
    return it == elements_.end() ? nullptr : it->second;
}

QWidget* TWindowDesigner::ControlOf(const TXMLNode* element) const {
    const auto it = controls_.find(element);
    return it == controls_.end() ? nullptr : it->second;
}

QWidget* TWindowDesigner::DesignedControlFor(QObject* object) const {
    if (frame_ && object == frame_.get())
        return window_.get();
    for (auto* widget = qobject_cast<QWidget*>(object); widget && widget != this;
         widget = widget->parentWidget())
        if (elements_.count(widget))
            return widget;
    return nullptr;
}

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
    sizer_.reset();
    if (control && !elements_.count(control))
        control = nullptr;
    selection_ = control;
    history_.BreakMerge();
    if (inspector_)
        inspector_->Show(control ? ElementOf(control) : nullptr);
    if (!control)
        return;
    sizer_ = std::make_unique<TControlSizer>(this, control);
    sizer_->OnChange = [this] { SizerChanged(); };
    sizer_->OnDragStart = [this] { BeginGesture(); };
    sizer_->OnDragEnd = [this] { EndGesture(); };
}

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
    inGesture_ = true;
    gestureRecorded_ = false;
    history_.BreakMerge();
}

void TWindowDesigner::EndGesture() {
    inGesture_ = false;
    gestureRecorded_ = false;
}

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

void TWindowDesigner::BeforeInspectorEdit(bool changes) {
    if (changes)
        BeforeEdit();
}

void TWindowDesigner::WriteBounds(bool size) {
    TXMLNode* element = ElementOf(selection_);
    if (!element)
        return;
    QPoint pos = selection_->pos();
    if (selection_ == window_.get())
        pos -= frame_->ClientOffset();
    element->SetAttribute("X", std::to_string(pos.x()));
    element->SetAttribute("Y", std::to_string(pos.y()));
    if (size) {
        element->SetAttribute("W", std::to_string(selection_->width()));
        element->SetAttribute("H", std::to_string(selection_->height()));
    }
}

void TWindowDesigner::AfterGeometryChange() {
    if (sizer_)
        sizer_->Reposition();
    RefreshInspector();
    UpdateExtent();
}

void TWindowDesigner::MoveSelection(int left, int top) {
    if (moveLock_ || !selection_)
        return;
    if (selection_->pos() == QPoint(left, top))
        return;
    BeforeEdit();
    selection_->move(left, top);
    WriteBounds(false);
    AfterGeometryChange();
}

void TWindowDesigner::SizerChanged() {
    if (!selection_)
        return;
    BeforeEdit();
    WriteBounds(true);
    RefreshInspector();
    UpdateExtent();
}

void TWindowDesigner::NudgeSelection(int dx, int dy) {
    if (moveLock_ || !selection_)
        return;
    BeforeEdit("move" + PathKey(SelectionPath()));
    selection_->move(selection_->pos() + QPoint(dx, dy));
    WriteBounds(false);
    AfterGeometryChange();
}

void TWindowDesigner::ResizeSelection(int dw, int dh) {
    if (!selection_)
        return;
    BeforeEdit("size" + PathKey(SelectionPath()));
    selection_->resize(std::max(0, selection_->width() + dw), std::max(0, selection_->height() + dh));
    WriteBounds(true);
    AfterGeometryChange();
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
    const QPoint at =
        corner ? target->mapFromGlobal(*corner) : target->mapFromGlobal(globalPos) - QPoint(5, size.H - 5);
    BeforeEdit();
    const std::string id = dsgn::UniqueId(*windowElement_, dsgn::IdPrefix(kind));
    TXMLNode* added = parent->AddChild(dsgn::NewControl(kind, id, at.x(), at.y(), size.W, size.H));
    const auto path = dsgn::PathOf(*windowElement_, added);
    Reload();
    SelectPath(path);
    // The keys act on the new control next (Delete, arrows, undo).
    setFocus(Qt::OtherFocusReason);
}

void TWindowDesigner::DeleteSelection() {
    // The window itself stays: its description goes only with Remove Window, which also removes its
    // class file.
    if (!selection_ || selection_ == window_.get())
        return;
    TXMLNode* element = ElementOf(selection_);
    TXMLNode* parent = element ? element->Parent() : nullptr;
    if (!parent)
        return;
    BeforeEdit();
    Select(nullptr);
    parent->DeleteChild(element);
    Reload();
}

void TWindowDesigner::RequestHandler(const std::string& caption) {
    TXMLNode* element = selection_ ? ElementOf(selection_) : nullptr;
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
            if (OnHandlerRequest)
                OnHandlerRequest(id, handler);
        },
        Qt::QueuedConnection);
}

void TWindowDesigner::ApplyEdits() {
    TXMLNode* element = ElementOf(selection_);
    if (!element)
        return;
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
    popup_->clear();
    QAction* item = popup_->addAction(QString::fromLatin1(kClickCaption));
    connect(item, &QAction::triggered, this, [this] { RequestHandler(kClickCaption); });
    popup_->popup(globalPos);
}

bool TWindowDesigner::Undo() {
    if (!windowElement_ || !history_.CanUndo())
        return false;
    const auto selection = SelectionPath();
    Select(nullptr);
    const auto restored = history_.Undo(*windowElement_, selection);
    ShowWindowElement(windowId_);
    SelectPath(restored.value_or(std::nullopt));
    return true;
}

bool TWindowDesigner::Redo() {
    if (!windowElement_ || !history_.CanRedo())
        return false;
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
    painter.fillRect(event->rect(), kSurfaceSilver);
    painter.fillRect(event->rect(), QBrush(kSurfaceGrey, Qt::DiagCrossPattern));
}

void TWindowDesigner::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        Select(nullptr);
}

void TWindowDesigner::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = mods == Qt::ShiftModifier;
    const bool plain = mods == Qt::NoModifier;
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
    QWidget::keyPressEvent(event);
}
