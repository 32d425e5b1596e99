// The completion list window: a list view over the engine's items with owner-drawn rows, placed at
// the editor's caret, and the mouse rules of the list.

#include "editor/completion/CompletionList.h"

#include "editor/view/AdvEdit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>

// The rows are the engine's items; nothing is copied.
class TCompletionModel : public QAbstractListModel {
public:
    explicit TCompletionModel(TCompletion* engine) : engine_(engine) {}
    // A valid parent means Qt is asking for the children of a row. The list is flat, so the answer
    // is 0; only the invisible root has rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(engine_->Items().size());
    }
    // Rows are read live from the engine on each call, so a change in its items must be followed
    // by Refill before the view asks again.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return TAdvancedEditor::ToQString(
            engine_->Field(engine_->Items()[static_cast<std::size_t>(index.row())], 1));
    }
    void Refill() {
        // The empty reset makes the view drop its cached layout, selection and current index, so a
        // row has to be selected again afterwards, as Open does.
        beginResetModel();
        endResetModel();
    }

private:
    // Not owned; it has to outlive the model, which keeps no rows of its own.
    TCompletion* engine_;
};

namespace {

// Draws a row: the row filled, field 1 three pixels from the left; in template mode field 0 in bold,
// right-aligned three pixels from the right edge.
class TCompletionDelegate : public QStyledItemDelegate {
public:
    TCompletionDelegate(TCompletion* engine, QObject* parent)
        : QStyledItemDelegate(parent), engine_(engine) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& items = engine_->Items();
        // The view's row numbers date from the last Refill while the items are read now, so a
        // repaint in between may ask for a row that is gone.
        if (index.row() < 0 || index.row() >= static_cast<int>(items.size()))
            return;
        const TCompactString& item = items[static_cast<std::size_t>(index.row())];
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        // The same painter goes on to the next rows, so the pen and font set here are undone by
        // the restore at the end.
        p->save();
        p->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // An entry without a description shows its name instead of a blank row.
        TCompactString shown = engine_->Field(item, 1);
        if (shown.empty())
            shown = engine_->Field(item, 0);
        const QRect text = option.rect.adjusted(3, 0, -3, 0);
        QFont font = option.font;
        int nameWidth = 0;
        if (engine_->Mode() == 1) {
            QFont bold = font;
            bold.setBold(true);
            p->setFont(bold);
            const QString name = TAdvancedEditor::ToQString(engine_->Field(item, 0));
            // The 6 extra pixels keep the description clear of the name. In a row 200 wide, text
            // is 194 wide; a name of 40 gives nameWidth 46 and leaves 148 for the description,
            // which is elided to fit.
            nameWidth = QFontMetrics(bold).horizontalAdvance(name) + 6;
            p->drawText(text, Qt::AlignRight | Qt::AlignVCenter, name);
        }
        p->setFont(font);
        const QRect left = text.adjusted(0, 0, -nameWidth, 0);
        p->drawText(
            left, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font).elidedText(TAdvancedEditor::ToQString(shown), Qt::ElideRight, left.width()));
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // The height is kept at 1 or more so that rows never collapse. With uniform item sizes the
        // view applies one row's hint to all of them.
        return {10, std::max(1, engine_->ItemHeight)};
    }

private:
    TCompletion* engine_;
};

} // namespace

TAdvEditCompletionList::TAdvEditCompletionList(TAdvancedEditor* editor, TCompletion* engine)
    : QListView(editor), editor_(editor), engine_(engine),
      model_(std::make_unique<TCompletionModel>(engine)) {
    // A window of its own on the desktop (a child of the editor only for its lifetime, so that closing
    // every top-level form leaves it to the editor) that never becomes the active window: the editor keeps
    // the focus (and its keys) while the list is shown. The tool-tip window type is the one every platform
    // shows without activating it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(false);
    setModel(model_.get());
    setItemDelegate(new TCompletionDelegate(engine, this)); // owned by the view
    delay_.setSingleShot(true);
    // delay_ fires once per StartTimer, whereas scroll_ repeats until it is stopped.
    connect(&delay_, &QTimer::timeout, this, [this] { engine_->TimerFired(); });
    connect(&scroll_, &QTimer::timeout, this, [this] { ScrollTick(); });
}

TAdvEditCompletionList::~TAdvEditCompletionList() {
    // model_ is a member and so is destroyed before the QListView base; the view lets go of it
    // first.
    setModel(nullptr);
}

void TAdvEditCompletionList::StartTimer(int ms) {
    // Starting a running timer begins its wait anew, so repeated calls push the engine's
    // TimerFired back. Negative delays count as 0.
    delay_.start(std::max(0, ms));
}

void TAdvEditCompletionList::StopTimer() {
    delay_.stop();
}

void TAdvEditCompletionList::Open(int selected) {
    // Comes first: the row selected below is checked against the refilled model, and the reset
    // would wipe a selection made earlier.
    model_->Refill();
    setFont(editor_->font());
    const TAdvEditorCore& core = editor_->Core();
    // The caret's cell and line are made relative to the scrolled view by subtracting LeftCol and
    // TopRow, then mapped to screen pixels, since the window is placed on the desktop.
    const QRect cell = editor_->CellRect(core.CellOfCol(core.CaretX(), core.CaretY()) - core.LeftCol(),
                                         core.CaretY() - core.TopRow());
    const QPoint topLeft = editor_->viewport()->mapToGlobal(cell.topLeft());
    const QScreen* screen = editor_->screen() ? editor_->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const int border = frameWidth();
    // A DropDownWidth of 0 or less means the list is as wide as the editor plus both borders.
    const int width = engine_->DropDownWidth > 0 ? engine_->DropDownWidth : editor_->width() + 2 * border;
    placement_ = PlaceCompletionList(
        {topLeft.x(), topLeft.y(), cell.width(), cell.height()}, editor_->LineHeight(), border, border,
        static_cast<int>(engine_->Items().size()), std::max(1, engine_->DropDownCount),
        std::max(1, engine_->ItemHeight), width, {avail.left(), avail.top(), avail.width(), avail.height()});
    setGeometry(placement_.Left, placement_.Top, placement_.Width, placement_.Height);
    // Selecting follows setGeometry because scrolling depends on the viewport's size. A selected
    // of -1 opens the list with no row chosen.
    SetCurrentRow(selected);
    if (selected >= 0)
        scrollTo(model_->index(selected, 0),
                 QAbstractItemView::PositionAtTop); // the match and what follows it
    show();
    raise();
}

void TAdvEditCompletionList::Hide() {
    // Otherwise a drag's timer would go on moving the row in the hidden window. The delay timer is
    // left running; StopTimer ends that one.
    scroll_.stop();
    hide();
}

int TAdvEditCompletionList::CurrentRow() const {
    const QModelIndex i = currentIndex();
    // Qt can have a current index that is not selected; such a row counts as none, -1.
    return i.isValid() && selectionModel()->isSelected(i) ? i.row() : -1;
}

void TAdvEditCompletionList::SetCurrentRow(int row) {
    // Any row out of range, -1 included, clears both the selection and the current index.
    if (row < 0 || row >= model_->rowCount({})) {
        selectionModel()->clear();
        setCurrentIndex({});
        return;
    }
    const QModelIndex i = model_->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i, QAbstractItemView::EnsureVisible);
}

bool TAdvEditCompletionList::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip)
        return true; // no tooltips over the list
    return QListView::event(e);
}

void TAdvEditCompletionList::mousePressEvent(QMouseEvent* e) {
    // A press below the last row hits no index and leaves the selection as it was.
    const QModelIndex i = indexAt(e->position().toPoint());
    if (i.isValid())
        SetCurrentRow(i.row());
    e->accept();
}

void TAdvEditCompletionList::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press of a double click as this event instead of a press, so it
    // selects in the same way.
    mousePressEvent(e);
}

void TAdvEditCompletionList::TrackPointer(const QPoint& pos) {
    const QRect area = viewport()->rect();
    const int rowHeight = std::max(1, engine_->ItemHeight);
    if (pos.y() < area.top() || pos.y() >= area.bottom()) {
        const bool above = pos.y() < area.top();
        const int distance = above ? area.top() - pos.y() : pos.y() - area.bottom();
        scrollStep_ = above ? -1 : 1;
        // The farther out the pointer, the faster the scrolling: with rows of 16 pixels, 10 pixels
        // outside gives a step every 200 ms, 20 pixels one every 50 ms.
        const int interval = distance > rowHeight ? 50 : 200;
        // Restarted only when the interval changes, because start resets the countdown and a
        // steady stream of mouse moves would keep the tick from ever coming.
        if (!scroll_.isActive() || scroll_.interval() != interval)
            scroll_.start(interval);
        return;
    }
    scroll_.stop();
    // Clamping x keeps the row following the pointer when the drag strays past the left or right
    // edge.
    const QModelIndex i = indexAt(QPoint(std::clamp(pos.x(), 0, area.width() - 1), pos.y()));
    if (i.isValid())
        SetCurrentRow(i.row());
}

void TAdvEditCompletionList::ScrollTick() {
    const int n = model_->rowCount({});
    if (n == 0)
        return;
    // Stops at the first and last row. With nothing selected, CurrentRow is -1 and either
    // direction lands on row 0: -1 + 1 is 0, and -2 is clamped to 0.
    const int row = std::clamp(CurrentRow() + scrollStep_, 0, n - 1);
    SetCurrentRow(row);
}

void TAdvEditCompletionList::mouseMoveEvent(QMouseEvent* e) {
    // Moving without the left button held does not change the selection.
    if (e->buttons() & Qt::LeftButton)
        TrackPointer(e->position().toPoint());
    e->accept();
}

void TAdvEditCompletionList::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing any button ends the scrolling, but only the left one goes on to close the list.
    scroll_.stop();
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    const bool inside = viewport()->rect().contains(e->position().toPoint());
    // Closing changes the editor's text: run it guarded like the editor's own handlers.
    try {
        // Exceptions must not travel through Qt's event dispatch, so they end here as a line on
        // stderr.
        engine_->Close(inside);
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "completion: %s\n", ex.what());
    }
}
