#pragma once
// Helpers of the designer tests: a shown host window with the designer's three
// parts in their panels, a window description tree, and real mouse and key events sent to the widgets
// a user would reach.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPoint>
#include <QWidget>
#include <gtest/gtest.h>

#include "designer/ComponentPalette.h"
#include "designer/ControlSizer.h"
#include "designer/DesignManager.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"
#include "designer/WndFrame.h"
#include "shared/controls/KSWnd.h"
#include "shared/xml/XML.h"

namespace dkit {

// The delivered property definitions and kind icons (data/cmps/ of the source tree).
std::string DataCmps();

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the designer parts with ones reading `componentFolder`.
    void Build(const std::string& componentFolder);
    // Loads the description and shows the window `id`.
    void Load(const std::string& xml, const std::string& id = "MainWnd");

    TWindowDesigner& D() const { return manager_->Designer(); }
    TObjectInspector& I() const { return manager_->Inspector(); }
    TComponentPalette& P() const { return manager_->Palette(); }

    // The element with this id below the shown window (any depth), and the control made from it.
    TXMLNode* Element(const std::string& id) const;
    QWidget* Control(const std::string& id) const;
    std::string Xml() const { return tree_.SaveToString(); }
    // The designed window's client origin on the surface.
    QPoint ClientOrigin() const;

    // Mouse: press at a point of `widget`, moves to screen positions (delivered to the pressed widget,
    // which keeps the mouse while the button is held), release.
    static void Press(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void MoveTo(QWidget* pressed, QPoint global);
    static void Release(QWidget* pressed, QPoint global, Qt::MouseButton button = Qt::LeftButton);
    // Press at `local` (with `modifiers`), one move by `delta`, release there.
    static void Drag(QWidget* widget, QPoint local, QPoint delta,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A left click at the widget's middle with `modifiers`.
    static void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The events of a double-click: press, release, double-click, release.
    static void DoubleClick(QWidget* widget, QPoint local);
    // A key pressed and released on the designer surface.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A palette drag of `kind` that ends at a screen position.
    void PaletteDrop(const std::string& kind, QPoint global);
    // Types `text` into the value of the inspector row `key` and presses Enter as a user does.
    void EditValue(const std::string& key, const std::string& text);

    TXMLTree tree_;
    std::unique_ptr<QWidget> host_;
    QWidget* oiPanel_ = nullptr;
    QWidget* designPanel_ = nullptr;
    QWidget* palPanel_ = nullptr;
    std::unique_ptr<TDesignManager> manager_;
    // Handler requests the designer raised: window id and handler.
    std::vector<std::pair<std::string, std::string>> requests_;
};

} // namespace dkit
