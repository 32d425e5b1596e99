// The component palette: its rows and icons, the preview that follows the pointer, the drop.

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <map>

#include "DesignerKit.h"
#include "kit/Files.h"
#include "kit/TempDir.h"

namespace {

using dkit::DesignerTest;

// Drives the component palette with simulated mouse and key input and checks the three stages of a
// drag: a press on a row creates a floating preview, moves carry it along, and a release drops it
// or Escape cancels. Two tests write their own props.xml through Folder and pass it to Build
// before Load, so the sizes expected later come from that definition. The last test reads the
// delivered definitions and drops one control of each kind. Preview, drop point and selection are
// compared in screen or window coordinates, so mapToGlobal links the steps.
class Palette : public DesignerTest {
protected:
    // A component folder holding only this props.xml.
    std::string Folder(const std::string& props) {
        // The file name is appended without a separator, so the path has to end in one. A second
        // call within a test would write to the same props.xml, since the fixture has one
        // directory.
        const std::string folder = dir_.Path();
        kit::WriteFile(folder + "props.xml", props);
        return folder;
    }
    kit::TTempDir dir_;
};

TEST_F(Palette, EveryKindWithItsIcon) {
    // The order matters as well as the names: other tests address rows by number, such as row 2
    // for Button and row 0 for Box.
    EXPECT_EQ(P().Kinds(), (std::vector<std::string>{"Box", "Frame", "Button", "Check", "Option", "Text",
                                                     "Input", "List", "Combo"}));
    for (int row = 0; row < static_cast<int>(P().Kinds().size()); ++row) {
        const QPixmap& icon = P().Icon(row);
        ASSERT_FALSE(icon.isNull()) << row;
        EXPECT_EQ(icon.size(), QSize(24, 24));
        // The colour of the bottom-left pixel is left out; the icon itself is drawn.
        const QImage image = icon.toImage();
        EXPECT_EQ(qAlpha(image.pixel(0, 23)), 0) << row;
        // Counts fully opaque pixels among the 576 of a 24 by 24 icon, so a blank or nearly blank
        // icon fails.
        int drawn = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                drawn += qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(drawn, 60) << row;
    }
    // Five pixels into the third row gives index 2. The nine kinds fill rows 0 to 8, so the same
    // offset in a tenth row gives -1.
    EXPECT_EQ(P().RowAt(QPoint(10, 2 * TComponentPalette::kRowHeight + 5)), 2);
    EXPECT_EQ(P().RowAt(QPoint(10, 9 * TComponentPalette::kRowHeight + 5)), -1);
}

TEST_F(Palette, PreviewFollowsThePointerWithItsDefinitionsSize) {
    Build(Folder(R"(<P><CONTROL id="Button" w="100" h="30" text="Preview"/></P>)"));
    Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="300" h="200"/></Windows>)");
    int drops = 0;
    // Assigning the callback replaces any handler set before it, so the releases below are counted
    // by this lambda.
    P().OnDrop = [&] { ++drops; };

    const QPoint press = P().RowRect(2).center();
    // The press alone has to bring up the preview; no move has been sent yet.
    Press(&P(), press);
    QWidget* preview = P().Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(preview->windowTitle(), "Button");
    EXPECT_EQ(preview->size(), QSize(100, 30));
    // The control fills the preview exactly.
    const auto controls = preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0]->geometry(), QRect(0, 0, 100, 30));
    EXPECT_EQ(P().ChosenKind(), "Button");

    // The preview's bottom-left corner lies 5 pixels left of and 5 pixels below the pointer.
    for (const QPoint global : {P().mapToGlobal(press), D().Window()->mapToGlobal(QPoint(40, 50))}) {
        MoveTo(&P(), global);
        // QRect::bottom() is top + height - 1. With the top at y + 5 - 30, the last row is y + 4,
        // hence 5 - 1.
        EXPECT_EQ(preview->geometry().bottomLeft(), global + QPoint(-5, 5 - 1)) << "bottom() is the last row";
        EXPECT_EQ(preview->pos(), QPoint(global.x() - 5, global.y() + 5 - 30));
    }
    Release(&P(), D().Window()->mapToGlobal(QPoint(40, 50)));
    EXPECT_EQ(P().Preview(), nullptr);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(P().DropPoint(), D().Window()->mapToGlobal(QPoint(40, 50)));

    // Escape ends a drag without a drop.
    Press(&P(), press);
    QTest::keyClick(&P(), Qt::Key_Escape);
    EXPECT_EQ(P().Preview(), nullptr);
    // The button is still down after Escape, so this release must be ignored: the count stays at
    // the 1 of the first drag.
    Release(&P(), D().Window()->mapToGlobal(QPoint(40, 50)));
    EXPECT_EQ(drops, 1);
}

TEST_F(Palette, DropTakesTheSizeOfTheKindsDefinitionWhereItsPreviewWas) {
    Build(Folder(R"(<P><CONTROL id="Button" w="100" h="30" text="Preview"/></P>)"));
    Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="300" h="200"/></Windows>)");
    PaletteDrop("Button", D().Window()->mapToGlobal(QPoint(40, 50)));
    const TXMLNode* added = D().WindowElement()->Child(0);
    EXPECT_EQ(added->GetAttribute("w"), "100");
    EXPECT_EQ(added->GetAttribute("h"), "30");
    // The size comes from the definition but the caption does not: the new element says "Button",
    // not "Preview".
    EXPECT_EQ(added->GetAttribute("text"), "Button");
    // The preview's bottom-left corner was 5 pixels left of and 5 below the pointer.
    EXPECT_EQ(D().Selection()->geometry(), QRect(35, 25, 100, 30));

    // A kind without a definition previews and drops as 70 x 25.
    Press(&P(), P().RowRect(0).center());
    ASSERT_NE(P().Preview(), nullptr);
    EXPECT_EQ(P().Preview()->size(), QSize(70, 25));
    // Released over the palette itself, the drag adds nothing, so the window still has only the
    // button from before.
    Release(&P(), P().mapToGlobal(P().RowRect(0).center()));
    EXPECT_EQ(D().WindowElement()->ChildCount(), 1u);
    PaletteDrop("Box", D().Window()->mapToGlobal(QPoint(200, 150)));
    // The pointer at 200, 150 puts the left edge at 195 and the top at 150 + 5 - 25 = 130.
    EXPECT_EQ(D().Selection()->geometry(), QRect(195, 130, 70, 25));
}

TEST_F(Palette, DeliveredDefinitionsCoverEveryKindAndTheWindow) {
    TXMLTree defs;
    ASSERT_TRUE(defs.LoadFromFile(dkit::DataCmps() + "props.xml"));
    for (const char* kind :
         {"Window", "Box", "Frame", "Button", "Check", "Option", "Text", "Input", "List", "Combo"}) {
        const TXMLNode* definition = defs.Root()->FindChild("CONTROL", kind);
        ASSERT_NE(definition, nullptr) << kind;
        // Attribute names are searched directly because GetAttribute gives an empty string for a
        // missing attribute too; a definition may offer a property with an empty value.
        for (const char* property : {"id", "x", "y", "w", "h"})
            EXPECT_TRUE(std::any_of(definition->Attributes.begin(), definition->Attributes.end(),
                                    [&](const TXMLAttr& a) { return a.Name == property; }))
                << kind << " " << property;
    }
    const auto& button = defs.Root()->FindChild("CONTROL", "Button")->Attributes;
    EXPECT_TRUE(
        std::any_of(button.begin(), button.end(), [](const TXMLAttr& a) { return a.Name == "onClick"; }));

    // Every kind drops as the control its preview showed, where the preview was, in its own size.
    Load(R"(<Windows><WINDOW id="MainWnd" x="10" y="10" w="700" h="500"/></Windows>)");
    // The sizes the drop writes; an Input then fits its height to its font, the preview as well.
    const std::map<std::string, QSize> sizes = {
        {"Box", {185, 41}},   {"Frame", {185, 105}}, {"Button", {70, 25}},
        {"Check", {97, 17}},  {"Option", {113, 17}}, {"Text", {185, 41}},
        {"Input", {121, 25}}, {"List", {121, 97}},   {"Combo", {121, 25}}};
    for (std::size_t row = 0; row < P().Kinds().size(); ++row) {
        const std::string& kind = P().Kinds()[row];
        // Three columns 220 apart and rows 130 apart exceed the largest size, 185 by 105, so no
        // drop lands on an earlier control. Row 4, for example, goes to 240, 250.
        const QPoint at = D().Window()->mapToGlobal(
            QPoint(20 + static_cast<int>(row % 3) * 220, 120 + static_cast<int>(row / 3) * 130));
        Press(&P(), P().RowRect(static_cast<int>(row)).center());
        MoveTo(&P(), at);
        ASSERT_NE(P().Preview(), nullptr);
        // Copied before the release, because the release destroys the preview.
        const QRect preview = P().Preview()->geometry();
        Release(&P(), at);
        QApplication::processEvents();
        ASSERT_NE(D().Selection(), nullptr) << kind;
        EXPECT_EQ(D().ElementOf(D().Selection())->GetAttribute("type"), kind);
        EXPECT_EQ(D().Selection()->parentWidget(), D().Window()) << kind;
        // The preview is a top-level window with screen coordinates, so the control's origin is
        // mapped to the screen before the two are compared.
        EXPECT_EQ(QRect(D().Selection()->mapToGlobal(QPoint(0, 0)), D().Selection()->size()), preview)
            << kind;
        const TXMLNode* added = D().ElementOf(D().Selection());
        if (sizes.count(kind)) {
            // std::stoi throws on an empty string, so a drop that wrote no w or h fails here too.
            EXPECT_EQ(QSize(std::stoi(added->GetAttribute("w")), std::stoi(added->GetAttribute("h"))),
                      sizes.at(kind))
                << kind;
        }
    }
}

} // namespace
