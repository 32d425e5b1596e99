/*
 * Builds the three-pane designer page and connects it to the design manager that does the work.
 * The constructor first lays out the empty host panels, then creates the manager, gives its
 * designer the project's data sources and callbacks, and last places inspector, designer and
 * palette into the hosts. After that the page keeps no design state of its own: its methods and
 * shortcuts pass through the manager, mostly to the designer. Requests from the designer travel
 * the other way, through the page's public callbacks.
 */
#include "ide/window/DsgnPage.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include "designer/DesignManager.h"
#include "designer/DsgnActions.h"
#include "designer/WindowDesigner.h"
#include "ide/app/IdeFolders.h"
#include "platform/ProgramPath.h"

namespace {

const QColor kPadGrey(128, 128, 128);

// A panel with a caption above a body panel; returns the body, which hosts one of the designer's parts.
QWidget* TitledPanel(QSplitter* splitter, const char* name, const QString& caption) {
    auto* panel = new QWidget(splitter);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(caption, panel);
    title->setMargin(3);
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    // The Window colour shows only because the label fills its own background, which is switched
    // on above.
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    title->setPalette(pal);
    layout->addWidget(title);
    auto* body = new QWidget(panel);
    // The stretch of 1 gives the body all the height that the caption leaves over.
    layout->addWidget(body, 1);
    // Panes stand in the order they are added: inspector 0, pad 1, palette 2. The stretch factors
    // and sizes at the end of the constructor count on these indexes.
    splitter->addWidget(panel);
    return body;
}

} // namespace

void TGripHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // The dots are placed from the middle outwards: 19 rows, 4 pixels apart, from 36 above to 36
    // below. In a handle 100 high the white dots run from y 14 to y 86; a shorter handle just
    // clips the outer rows.
    const int middle = height() / 2;
    for (int i = 0; i <= 2; ++i)
        for (int j = -9; j <= 9; ++j) {
            painter.setPen(Qt::white);
            painter.drawPoint(2 + 3 * i, middle + 4 * j);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            // The grey dot sits one pixel right of and below the white one, which makes the pair
            // look raised. The last column ends at x = 3 + 3 * 2 = 9.
            painter.drawPoint(3 + 3 * i, middle + 4 * j + 1);
        }
}

// QSplitter calls this itself when it takes in a pane, so overriding it is enough to get the grip
// everywhere. The splitter is the parent and deletes the handle.
QSplitterHandle* TGripSplitter::createHandle() {
    return new TGripHandle(orientation(), this);
}

TDsgnPage::TDsgnPage(QWidget* parent, const std::vector<QAction*>& toolbarActions, TRootSource root,
                     TResourceReader reader, const std::string& componentFolder)
    : QWidget(parent) {
    setObjectName("DesignerPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new TGripSplitter(Qt::Horizontal, this);
    // The grip's dots cover x 2 to 9, so a width of 11 shows them whole; a narrower handle would
    // cut the right column.
    splitter->setHandleWidth(11);
    // Dragging a handle stops at a pane's minimum size instead of hiding the pane.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    QWidget* pnOI = TitledPanel(splitter, "pnOI", "Properties");

    // Middle: the pad with its toolbar and the design area.
    auto* pad = new QWidget(splitter);
    pad->setObjectName("pnWndPad");
    pad->setAutoFillBackground(true);
    QPalette padPalette = pad->palette();
    padPalette.setColor(QPalette::Window, kPadGrey);
    pad->setPalette(padPalette);
    auto* padLayout = new QVBoxLayout(pad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->setSpacing(0);
    toolbar_ = new QToolBar(pad);
    toolbar_->setObjectName("ToolBar2");
    toolbar_->setIconSize(QSize(20, 20));
    toolbar_->setAutoFillBackground(true);
    // A tool bar does not take ownership of added actions, so they must be kept alive elsewhere;
    // their enabled and checked states show here by themselves.
    for (QAction* action : toolbarActions)
        toolbar_->addAction(action);
    padLayout->addWidget(toolbar_);
    // The designer's own bar: arranging the selected controls.
    formatBar_ = new QToolBar(pad);
    formatBar_->setObjectName("ToolBarFormat");
    formatBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    formatBar_->setAutoFillBackground(true);
    padLayout->addWidget(formatBar_);
    auto* area = new QScrollArea(pad);
    area->setObjectName("pnWndDes");
    area->setFrameShape(QFrame::NoFrame);
    padLayout->addWidget(area, 1);
    splitter->addWidget(pad);

    QWidget* pnPal = TitledPanel(splitter, "pnPal", "Components");

    // Beside the program in the ready-to-run folder, in ../share/scrivel/ once installed.
    manager_ = std::make_unique<TDesignManager>(
        componentFolder.empty() ? IdeFolder(platform::ProgramFolder(), "cmps") : componentFolder);
    TWindowDesigner& designer = manager_->Designer();
    designer.SetRootSource(std::move(root));
    designer.SetResourceReader(std::move(reader));
    // The page's callback is looked up at each request, not copied now, so it may be set or
    // replaced after construction. While it is empty, requests are dropped.
    designer.OnHandlerRequest = [this](const std::string& windowId, const std::string& handler) {
        if (OnHandlerRequest)
            OnHandlerRequest(windowId, handler);
    };
    designer.HasHandler = [this](const std::string& windowId, const std::string& handler) {
        return HasHandler && HasHandler(windowId, handler);
    };
    // The actions hold on to the designer, so the manager must exist before them.
    actions_ = std::make_unique<TDesignActions>(designer);
    actions_->FillToolBar(*formatBar_);
    manager_->PlaceInspector(pnOI);
    manager_->PlaceDesigner(area);
    manager_->PlacePalette(pnPal);

    // Undo and redo of the design wherever the focus is on this page; an open value editor of the
    // inspector keeps them for its own text.
    auto shortcut = [this](const QKeySequence& keys, bool redo) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        // `redo` is captured by value because the parameter is gone by the time a key is pressed.
        connect(key, &QShortcut::activated, this, [this, redo] {
            TWindowDesigner& designer = manager_->Designer();
            redo ? designer.Redo() : designer.Undo();
        });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), false);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true);
    // Ctrl+Y is a second key for redo, beside Ctrl+Shift+Z.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), true);
    // Preview of the designed window wherever the focus is on this page.
    auto* preview = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    preview->setContext(Qt::WidgetWithChildrenShortcut);
    connect(preview, &QShortcut::activated, this, [this] { manager_->Designer().ShowPreview(); });

    // Only the middle pane has a stretch factor above 0, so it takes the width gained when the
    // page grows, while the side panes keep theirs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    // These are starting widths; QSplitter spreads any difference from the real width over the
    // panes by their relative weight.
    splitter->setSizes({230, 600, 170});
}

// Defined here, where the manager and action types are complete; the header only declares them,
// and unique_ptr needs the full types to delete them.
TDsgnPage::~TDsgnPage() = default;

void TDsgnPage::ShowWindow(const std::string& id) {
    manager_->Designer().LoadWindow(id);
}

void TDsgnPage::EndDesign() {
    manager_->Reset();
}

// The reference comes straight from the designer, so copy the id if it is still needed after
// another window is shown or the design ends.
const std::string& TDsgnPage::WindowId() const {
    return manager_->Designer().WindowId();
}

// The lock is kept in the designer, so MoveLock asks there too.
void TDsgnPage::SetMoveLock(bool locked) {
    manager_->Designer().SetMoveLock(locked);
}

bool TDsgnPage::MoveLock() const {
    return manager_->Designer().MoveLock();
}
