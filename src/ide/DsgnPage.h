#pragma once
// The designer page of the main window. Its layout is the designer's: the property panel on the left
// (pnOI), the control panel on the right (pnPal), between them the pad (pnWndPad) with its toolbar and
// the design area (pnWndDes), separated by two splitters drawn as grips.
//
// For now the page shows the selected window's description read-only: its XML in the design area, the
// window and its controls in the right panel and the attributes of the one picked there in the left
// panel. The page keeps nothing that points into the project's window tree, so the tree may change
// freely while a window is shown.

#include <string>
#include <vector>

#include <QSplitter>
#include <QWidget>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QToolBar;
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

// The element as indented XML text (attributes escaped, one space of indent per level, "\n" line ends).
std::string DescribeElement(const TXMLNode& element, int level = 0);

class TDsgnPage : public QWidget {
    Q_OBJECT
public:
    // The toolbar of the pad shows the main window's actions in this order.
    TDsgnPage(QWidget* parent, const std::vector<QAction*>& toolbarActions);

    // Shows the window described by `window` (the project's WINDOW element).
    void ShowWindow(const TXMLNode& window);
    // Ends the design: nothing is shown any more.
    void EndDesign();
    // Id of the window shown, empty when none.
    const std::string& WindowId() const { return windowId_; }

    void SetMoveLock(bool locked) { moveLock_ = locked; }
    bool MoveLock() const { return moveLock_; }

    QPlainTextEdit* Description() const { return description_; }
    QListWidget* Controls() const { return controls_; }
    QTableWidget* Properties() const { return properties_; }

private:
    struct TPart {
        std::string Caption;
        std::vector<std::pair<std::string, std::string>> Attributes;
    };
    void ShowPart(int index);

    QToolBar* toolbar_;
    QPlainTextEdit* description_;
    QListWidget* controls_;
    QTableWidget* properties_;
    std::vector<TPart> parts_;
    std::string windowId_;
    bool moveLock_ = false;
};
