/*
 * Makes log lines that name a place in the code work like links: LineAt turns a mouse position
 * into a line's text, FindSourceRef decides whether that text names a place, and the line goes out
 * through OnLineChosen. Hovering uses the same test for the cursor and the tip.
 */
#include "ide/window/LogView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>

#include "ide/codenav/SourceRef.h"
#include "platform/QtText.h"

TLogView::TLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // The caret moves by keyboard too, so that Enter can choose its line.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without tracking, Qt sends move events only while a button is held, so hovering would show
    // nothing.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

std::string TLogView::LineAt(const QPoint& viewportPos) const {
    const QTextCursor cursor = cursorForPosition(viewportPos);
    // Below the last line there is no line.
    const QRectF box = blockBoundingGeometry(cursor.block()).translated(contentOffset());
    if (viewportPos.y() > box.bottom())
        return {};
    return cursor.block().text().toStdString();
}

void TLogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnLineChosen) {
        const std::string line = LineAt(event->position().toPoint());
        if (FindSourceRef(line)) {
            OnLineChosen(line);
            return;
        }
    }
    // Lines without a place keep the usual double-click, which selects a word.
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void TLogView::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    const auto ref = FindSourceRef(LineAt(event->position().toPoint()));
    if (ref) {
        viewport()->setCursor(Qt::PointingHandCursor);
        setToolTip(
            platform::ToQt("Double-click to open " + ref->File + " at line " + std::to_string(ref->Line)));
    } else {
        viewport()->setCursor(Qt::IBeamCursor);
        setToolTip(QString());
    }
}

void TLogView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnLineChosen) {
        // Enter passes on the caret's line unchecked, so the receiver must cope with lines that
        // name no place.
        OnLineChosen(textCursor().block().text().toStdString());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
