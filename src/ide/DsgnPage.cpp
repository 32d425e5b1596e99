/*
 * Builds the three panes of the designer page and fills them from a window's XML element.
 * ShowWindow resets the page through EndDesign, writes the element as text and copies the
 * attributes of the window and its direct children into parts_. The control list has one row per
 * part in the same order, and a change of its current row makes ShowPart fill the property table.
 * That shared index is what ties the list to the table, so both must be filled and cleared
 * together.
 */
#include "DsgnPage.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "XML.h"

namespace {

const QColor kPadGrey(128, 128, 128);

// Wraps content in a panel below a caption and hands it back through body as well. The content is
// reparented to the panel, so callers can create it without a parent and Qt deletes it with the
// panel.
QWidget* TitledPanel(QWidget* parent, const char* name, const QString& caption, QWidget*& body,
                     QWidget* content) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(caption, panel);
    title->setMargin(3);
    // Without this the label would not paint the window colour set in its palette.
    title->setAutoFillBackground(true);
    QPalette pal = title->palette();
    pal.setColor(QPalette::Window, QColor(212, 208, 200));
    title->setPalette(pal);
    layout->addWidget(title);
    content->setParent(panel);
    // The stretch of 1 gives the content the spare height, so the title keeps its natural size.
    layout->addWidget(content, 1);
    body = content;
    return panel;
}

} // namespace

void TGripHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int middle = height() / 2;
    // Draws 3 columns of 19 dots, each a white point with a grey one a pixel to the right and
    // below. The columns start at x = 2, 5 and 8, so the last grey point is at x = 9 and fits the
    // handle width of 11 set by the page. In a handle 200 high the white points run from y = 64 to
    // 136.
    for (int i = 0; i <= 2; ++i)
        for (int j = -9; j <= 9; ++j) {
            painter.setPen(Qt::white);
            painter.drawPoint(2 + 3 * i, middle + 4 * j);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawPoint(3 + 3 * i, middle + 4 * j + 1);
        }
}

// QSplitter calls this when it needs a handle for an added widget. The handle gets the splitter as
// its parent and is deleted with it.
QSplitterHandle* TGripSplitter::createHandle() {
    return new TGripHandle(orientation(), this);
}

// Recurses one level per nested element, and level must not be negative because it becomes the
// length of the indent. A WINDOW with id "w1" and an empty BUTTON child gives three lines: the
// opening tag, the child as a self-closed tag indented by one space, and the closing tag. Only
// attribute values are escaped; element and attribute names are written as they are.
std::string DescribeElement(const TXMLNode& element, int level) {
    std::string indent(static_cast<std::size_t>(level), ' ');
    std::string text = indent + "<" + element.Name;
    for (const TXMLAttr& attr : element.Attributes)
        text += " " + attr.Name + "=\"" + TXMLTree::Escape(attr.Value) + "\"";
    if (element.ChildCount() == 0)
        return text + "/>\n";
    text += ">\n";
    for (const auto& child : element.Children())
        text += DescribeElement(*child, level + 1);
    return text + indent + "</" + element.Name + ">\n";
}

TDsgnPage::TDsgnPage(QWidget* parent, const std::vector<QAction*>& toolbarActions) : QWidget(parent) {
    setObjectName("DesignerPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new TGripSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(11);
    // Keeps a pane from being dragged down to nothing, which would hide it.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    // Left: the attributes of the picked part.
    auto* properties = new QTableWidget(0, 2);
    properties->setHorizontalHeaderLabels({"Property", "Value"});
    properties->verticalHeader()->hide();
    properties->horizontalHeader()->setStretchLastSection(true);
    properties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    properties->setSelectionBehavior(QAbstractItemView::SelectRows);
    QWidget* body = nullptr;
    splitter->addWidget(TitledPanel(splitter, "pnOI", "Properties", body, properties));
    properties_ = properties;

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
    // Adding an action does not transfer its ownership; the actions stay with whoever made them.
    for (QAction* action : toolbarActions)
        toolbar_->addAction(action);
    padLayout->addWidget(toolbar_);
    auto* area = new QWidget(pad);
    area->setObjectName("pnWndDes");
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(8, 8, 8, 8);
    description_ = new QPlainTextEdit(area);
    description_->setObjectName("edWindowDescription");
    description_->setReadOnly(true);
    description_->setLineWrapMode(QPlainTextEdit::NoWrap);
    description_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    description_->setPlaceholderText("No window is shown.");
    areaLayout->addWidget(description_);
    padLayout->addWidget(area, 1);
    splitter->addWidget(pad);

    // Right: the window and its controls.
    auto* controls = new QListWidget;
    splitter->addWidget(TitledPanel(splitter, "pnPal", "Window and controls", body, controls));
    controls_ = controls;
    // The row can also be -1 when nothing is current, which ShowPart accepts. Giving this as the
    // context ends the connection with the page.
    connect(controls_, &QListWidget::currentRowChanged, this, [this](int row) { ShowPart(row); });

    splitter->setStretchFactor(0, 0);
    // Only the middle pane stretches, so a wider page enlarges the design area while the side
    // panels keep their widths.
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({220, 600, 200});
}

void TDsgnPage::ShowWindow(const TXMLNode& window) {
    // Needed because the code below appends to parts_ and to the list; without it the rows of the
    // previous window would remain.
    EndDesign();
    windowId_ = window.GetAttribute("id");
    description_->setPlainText(QString::fromStdString(DescribeElement(window)));
    // Copy what the panels show, so nothing here refers to the element afterwards.
    auto partOf = [](const TXMLNode& node, std::string caption) {
        TPart part;
        part.Caption = std::move(caption);
        for (const TXMLAttr& attr : node.Attributes)
            part.Attributes.emplace_back(attr.Name, attr.Value);
        return part;
    };
    // The window itself is part 0, so there is at least one row to select. Only its direct
    // children follow; deeper elements appear just in the XML text.
    parts_.push_back(partOf(window, windowId_ + " (window)"));
    for (const auto& child : window.Children()) {
        // The caption prefers the type attribute and falls back to the element name: id "b1" with
        // type "button" gives "b1 (button)", and a BUTTON element without a type gives "b1
        // (BUTTON)".
        const std::string type = child->GetAttribute("type");
        parts_.push_back(
            partOf(*child, child->GetAttribute("id") + " (" + (type.empty() ? child->Name : type) + ")"));
    }
    // Rows are added only after parts_ is complete, so a row change signalled meanwhile already
    // finds its part.
    for (const TPart& part : parts_)
        controls_->addItem(QString::fromStdString(part.Caption));
    // The list was emptied before, so selecting row 0 is a real change that triggers ShowPart and
    // shows the window's own attributes.
    controls_->setCurrentRow(0);
}

void TDsgnPage::EndDesign() {
    windowId_.clear();
    // Emptied before the list, so a row change signalled while the list is cleared finds no part
    // to show. The move lock is not part of the design and keeps its value.
    parts_.clear();
    controls_->clear();
    properties_->setRowCount(0);
    description_->clear();
}

void TDsgnPage::ShowPart(int index) {
    properties_->setRowCount(0);
    // The negative test comes first because the cast to an unsigned index below would turn -1 into
    // a huge number.
    if (index < 0 || index >= static_cast<int>(parts_.size()))
        return;
    const TPart& part = parts_[static_cast<std::size_t>(index)];
    properties_->setRowCount(static_cast<int>(part.Attributes.size()));
    for (int row = 0; row < properties_->rowCount(); ++row) {
        const auto& [name, value] = part.Attributes[static_cast<std::size_t>(row)];
        // The table takes ownership of the items and deletes them when the row count is reset.
        properties_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name)));
        properties_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(value)));
    }
}
