#pragma once
// The control helper that every control kind carries, the interface through which the designer and
// the script bridge talk to any control, colour parsing and the anchor layout.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "platform/Handles.h"
#include "shared/text/AsciiText.h"
#include "shared/xml/XML.h"

class QColor;
class QPainter;
class QWidget;

// ---- Plain values (no display needed) ----

// A colour: red in the lowest byte, then green, then blue; -1 is "no colour" and paints as black.
using TKSColor = std::int32_t;
inline constexpr TKSColor clKSNone = -1;

// Relative file name ("images/back.bmp") -> the file's bytes, empty when it cannot be supplied.
using TResourceReader = std::function<std::string(const std::string& name)>;
// Runs one text of PHP source.
using TCodeRunner = std::function<void(const std::string& code)>;

struct TKSNamedColor {
    const char* Name;
    std::uint32_t RGB; // 0xRRGGBB, as written in HTML
};
// The colour names a description may use, with their sRGB values.
std::span<const TKSNamedColor> KSColorNames();

// A colour attribute: a colour name (ignoring case), "$" + up to 6 hex digits read blue-green-red,
// "#" + up to 6 hex digits read red-green-blue; a bad or missing digit in those two forms gives red;
// anything else is no colour (-1).
TKSColor ParseColor(const std::string& value);

namespace ks {

// Equality ignoring the case of ASCII letters.
using ascii::SameText;
// A decimal integer with an optional minus sign and nothing else, within the int range.
std::optional<int> StrToInt(const std::string& text);
// The range of positions and sizes a control takes (Qt's own size limit, both signs): far beyond any
// screen, and small enough that sums of two stay within int.
inline constexpr int kMaxCoordinate = 16777215;
// `value` held within -kMaxCoordinate .. kMaxCoordinate.
int ClampCoordinate(long long value);
// A colour value as Qt paints it (no colour paints as black).
QColor ToQColor(TKSColor colour);
// Bytes <-> Qt text (the program's strings are UTF-8 on this platform).
QString ToQt(const std::string& s);
std::string FromQt(const QString& s);

// Which parent edges a control keeps its distance to: the letters l, t, r, b (lower case only) anywhere
// in the value.
struct TAnchors {
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    bool operator==(const TAnchors&) const = default;
};
TAnchors ParseAnchors(const std::string& value);

struct TBounds {
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    bool operator==(const TBounds&) const = default;
};

// Where a control placed at `placed` in a parent of size placedW x placedH goes when the parent becomes
// parentW x parentH. Per axis: both edges anchored stretches, only the near edge keeps the position,
// only the far edge keeps the distance to the far edge, neither keeps the centre at the same fraction
// of the parent's size (and the size).
TBounds AnchorBounds(const TAnchors& anchors, const TBounds& placed, int placedW, int placedH, int parentW,
                     int parentH);

// Design mode: the designer puts a designed window and everything in it into design mode. A Text then
// shows its dashed outline, a Button raises no event and a control keeps its place when its parent is
// resized (the anchor layout waits until the program runs).
void SetDesignMode(QWidget* root, bool on);
bool IsDesignMode(const QWidget* widget);

} // namespace ks

// ---- The control interface ----

class IKSControl {
public:
    // The kind name: Box, Frame, Button, Check, Option, Text, Input, List or Combo.
    virtual std::string GetType() const = 0;
    // Takes over a copy of all attributes of the element and applies them: layout, colour, font, then
    // the kind's own attributes and a repaint.
    virtual void SetAttributes(const TXMLNode& element) = 0;
    // Sets one attribute and repaints; layout, colour and font take effect at the next SetAttributes.
    virtual void SetAttribute(const std::string& name, const std::string& value) = 0;
    // The value of the last attribute of that name (ignoring case); empty when none.
    virtual std::string GetAttribute(const std::string& name) const = 0;
    virtual void SetCodeRunner(TCodeRunner runner) = 0;
    virtual void SetResourceReader(TResourceReader reader) = 0;

protected:
    ~IKSControl() = default;
};

class TKSCtlHlp;

// Implemented by every control kind (the widget itself). As a message target it keeps the `text`
// attribute and the text that messages set and read in step.
class TKSControlKind : public platform::IMessageTarget {
public:
    TKSCtlHlp& Helper() { return *helper_; }
    const TKSCtlHlp& Helper() const { return *helper_; }
    // The helper, or nullptr while the kind's constructor has not made it yet.
    TKSCtlHlp* HelperIfMade() const { return helper_; }
    // The kind's repaint request: refreshes what the widget shows from the attributes, then repaints.
    virtual void Invalidate() = 0;
    // Gives the control its colour (the palette roles its widget paints with).
    virtual void ApplyColor(const QColor& color);
    // Called after the font was applied (an edit fits its height to it).
    virtual void FontApplied() {}

    // Message 12 (set text) sets the `text` attribute and repaints; the others go to the registry.
    std::optional<std::int64_t> HandleMessage(int msg, const platform::MsgParam& wParam,
                                              const platform::MsgParam& lParam) override;
    // The `text` attribute.
    std::optional<std::string> WindowText() const override;

protected:
    // For the kinds whose text is typed into (Input, Memo): typed runs of characters go in whole while
    // no onChange handler watches each change.
    bool NoChangeHandler() const;

    // Made by each kind's constructor; a Qt child of the control, so it lives exactly as long.
    TKSCtlHlp* helper_ = nullptr;
};

// The control interface of a widget made by the factory; nullptr for any other widget.
IKSControl* QueryKSControl(QWidget* widget);

// The control helper: owned by its control (a Qt child of it), it keeps the control's own copy of
// its attributes and its callbacks, applies attributes and keeps the anchor layout.
class TKSCtlHlp final : public QObject, public IKSControl {
    Q_OBJECT
public:
    // `control` is the widget of `kind` (the same object); the helper registers its handle.
    TKSCtlHlp(QWidget* control, TKSControlKind* kind);

    std::string GetType() const override;
    void SetAttributes(const TXMLNode& element) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    std::string GetAttribute(const std::string& name) const override;
    void SetCodeRunner(TCodeRunner runner) override { runner_ = std::move(runner); }
    void SetResourceReader(TResourceReader reader) override { reader_ = std::move(reader); }

    const std::vector<TXMLAttr>& Attributes() const { return attrs_; }
    const TCodeRunner& CodeRunner() const { return runner_; }
    bool HasResourceReader() const { return static_cast<bool>(reader_); }
    // The reader's content for the name; empty without a reader.
    std::string ReadResource(const std::string& name) const;
    ks::TAnchors Anchors() const { return anchors_; }
    // Applies the colour and the font attributes as they stand now (a script's change of them shows at
    // once this way; SetAttribute alone waits for the next SetAttributes).
    void ApplyLook();

    // Paints into `painter` (active on `control`) what `parent` shows under the part `area` of the
    // control (control coordinates; the whole control when empty): its background and its own painting,
    // without its other children. Only that part is rendered, so the cost follows what is exposed, not
    // the control's size. Nothing without a parent.
    static void PaintParentBackground(QWidget* parent, QWidget* control, QPainter& painter, QRect area = {});

    // The parent was resized: the anchors place the control anew.
    void ParentResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyLayout();
    // The bgColor attribute, when given, becomes the colour of the control (see ApplyColor).
    void ApplyBgColor();
    void ApplyFont();
    // The control's present bounds become the placement the anchors work from.
    void Rebase();
    // The parent tells its controls of its resizes (one watcher per parent, shared by its controls).
    void WatchParent();

    QWidget* control_;
    TKSControlKind* kind_;
    std::vector<TXMLAttr> attrs_;
    TResourceReader reader_;
    TCodeRunner runner_;

    ks::TAnchors anchors_;
    bool placedValid_ = false;
    ks::TBounds placed_;     // bounds when placed
    QSize placedParent_;     // parent size when placed
    ks::TBounds lastBounds_; // bounds as last seen or set by the layout
    QSize lastParentSize_;   // parent size as last seen
    bool arranging_ = false;
};
