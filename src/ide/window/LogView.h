#pragma once
// The execution log box of the project page: read-only text in which a user chooses a line with a
// double-click, or with Enter on the caret's line. Lines that name a place in the code (an engine
// message "in MainWnd.php on line 12", a stack-trace frame) show the pointing hand and a tip; the main
// window opens the named file there.

#include <functional>
#include <string>

#include <QPlainTextEdit>

class TLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);

    // The text of the line a user chose.
    std::function<void(const std::string& line)> OnLineChosen;

    // The text of the line at a point of the viewport.
    std::string LineAt(const QPoint& viewportPos) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
