/*
 * Sets up a real, shown host window with the designer's three parts in its panels and drives them
 * with synthetic mouse and key events. SetUp creates the panels and calls Build, which makes the
 * manager and wires its callbacks to the fixture; a test then calls Load before it looks up
 * elements or controls. The description lives in tree_, which the designer reads and edits, so
 * lookups and saved text reflect its changes at once. Drags work in screen positions, because the
 * pressed widget may move under the mouse.
 */
#include "DesignerKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "kit/Projects.h"
#include "kit/QtApp.h"

namespace {

// Searches depth first, in document order, and returns the first match. The start node itself is
// not compared, so asking for the shown window's own id gives null. The result is still owned by
// the tree.
TXMLNode* FindById(TXMLNode* node, const std::string& id) {
    if (!node)
        return nullptr;
    for (const auto& child : node->Children()) {
        if (child->GetAttribute("id") == id)
            return child.get();
        if (TXMLNode* found = FindById(child.get(), id))
            return found;
    }
    return nullptr;
}

} // namespace

namespace dkit {

std::string DataCmps() {
    return kit::SourceDir() + "/data/cmps/";
}

void DesignerTest::SetUp() {
    // Qt needs its application object before the first widget is constructed, so this call has to
    // stay at the top.
    kit::QtApp();
    host_ = std::make_unique<QWidget>();
    host_->setObjectName("TestHost");
    auto* layout = new QHBoxLayout(host_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    oiPanel_ = new QWidget(host_.get());
    oiPanel_->setFixedWidth(220);
    auto* area = new QScrollArea(host_.get());
    designPanel_ = area;
    palPanel_ = new QWidget(host_.get());
    palPanel_->setFixedWidth(170);
    layout->addWidget(oiPanel_);
    layout->addWidget(area, 1);
    layout->addWidget(palPanel_);
    host_->resize(1200, 760);
    Build(DataCmps());
    host_->show();
    QApplication::processEvents();
}

void DesignerTest::TearDown() {
    // The manager goes first, while the panels its parts were placed in still exist; the host then
    // deletes the panels as its children.
    manager_.reset();
    host_.reset();
    QApplication::processEvents();
}

void DesignerTest::Build(const std::string& componentFolder) {
    // Without this reset the old manager would live until the new one was fully constructed, and
    // two sets of parts would overlap.
    manager_.reset();
    manager_ = std::make_unique<TDesignManager>(componentFolder);
    manager_->PlaceInspector(oiPanel_);
    manager_->PlaceDesigner(designPanel_);
    manager_->PlacePalette(palPanel_);
    // The root is fetched at each call, so a later Load into the same tree needs no new
    // registration.
    D().SetRootSource([this] { return tree_.Root(); });
    // Most tests count pixels of a drag; the grid has tests of its own.
    D().SetSnapToGrid(false);
    D().OnHandlerRequest = [this](const std::string& id, const std::string& handler) {
        requests_.emplace_back(id, handler);
    };
    QApplication::processEvents();
}

void DesignerTest::Load(const std::string& xml, const std::string& id) {
    // The shown window refers to elements of the current tree, so it is closed before parsing
    // replaces them.
    D().CloseWindow();
    tree_.LoadFromString(xml);
    D().LoadWindow(id);
    QApplication::processEvents();
}

TXMLNode* DesignerTest::Element(const std::string& id) const {
    return FindById(D().WindowElement(), id);
}

QWidget* DesignerTest::Control(const std::string& id) const {
    return D().ControlOf(Element(id));
}

QPoint DesignerTest::ClientOrigin() const {
    return D().Window()->mapTo(&D(), QPoint(0, 0));
}

void DesignerTest::Press(QWidget* widget, QPoint local, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(widget, button, modifiers, local);
}

void DesignerTest::MoveTo(QWidget* pressed, QPoint global) {
    QTest::mouseMove(pressed, pressed->mapFromGlobal(global));
}

void DesignerTest::Release(QWidget* pressed, QPoint global, Qt::MouseButton button) {
    QTest::mouseRelease(pressed, button, Qt::NoModifier, pressed->mapFromGlobal(global));
}

void DesignerTest::Drag(QWidget* widget, QPoint local, QPoint delta, Qt::KeyboardModifiers modifiers) {
    // The start is taken in screen coordinates before the press, so delta stays correct even if
    // the widget moves during the drag. The modifiers go with the press only; Release sends none.
    const QPoint start = widget->mapToGlobal(local);
    Press(widget, local, Qt::LeftButton, modifiers);
    MoveTo(widget, start + delta);
    Release(widget, start + delta);
}

void DesignerTest::Click(QWidget* widget, Qt::KeyboardModifiers modifiers) {
    const QPoint middle = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, modifiers, middle);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, middle);
}

void DesignerTest::DoubleClick(QWidget* widget, QPoint local) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, local);
    // Qt delivers the second press of a double-click as the double-click event itself, so this
    // release ends that press.
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local);
}

void DesignerTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&D(), key, modifiers);
}

void DesignerTest::PaletteDrop(const std::string& kind, QPoint global) {
    int row = -1;
    for (std::size_t i = 0; i < P().Kinds().size(); ++i)
        if (P().Kinds()[i] == kind)
            row = static_cast<int>(i);
    // A failed assertion returns from this helper only; the calling test runs on. It keeps row -1
    // from reaching RowRect.
    ASSERT_GE(row, 0) << kind;
    Press(&P(), P().RowRect(row).center());
    MoveTo(&P(), global);
    Release(&P(), global);
    QApplication::processEvents();
}

void DesignerTest::EditValue(const std::string& key, const std::string& text) {
    ASSERT_TRUE(I().SelectKey(key)) << key;
    // Column 1 holds the value. The line edit searched for next exists only once editing has
    // begun.
    I().editItem(I().item(I().currentRow(), 1));
    auto* editor = I().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Clearing is a step of its own, so that an empty text, which types nothing, still empties the
    // value.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, QString::fromStdString(text));
    // The editor takes the press; the release reaches the inspector, which has the focus again.
    QTest::keyPress(editor, Qt::Key_Return);
    QTest::keyRelease(&I(), Qt::Key_Return);
    QApplication::processEvents();
}

} // namespace dkit
