/*
 * Turns string attributes into the placement, colours and font of Qt widgets and keeps anchored
 * controls in place as their parent is resized. A control's helper holds the attribute list;
 * SetAttributes applies it, and Rebase then records the resulting bounds and parent size as the
 * reference for anchoring. One event filter per parent passes its resizes to the helpers of the
 * controls in it, which work out new bounds from that reference. The free functions convert
 * colours, numbers, text and anchors and carry the design mode flag on the widgets.
 */
#include "shared/controls/KSCtl.h"

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QMetaClassInfo>
#include <QPainter>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// CSS colour keywords with the gray spellings only, without LightGoldenRodYellow.
constexpr std::array<TKSNamedColor, 139> kColorNames{{
    {"AliceBlue", 0xF0F8FF},
    {"AntiqueWhite", 0xFAEBD7},
    {"Aqua", 0x00FFFF},
    {"Aquamarine", 0x7FFFD4},
    {"Azure", 0xF0FFFF},
    {"Beige", 0xF5F5DC},
    {"Bisque", 0xFFE4C4},
    {"Black", 0x000000},
    {"BlanchedAlmond", 0xFFEBCD},
    {"Blue", 0x0000FF},
    {"BlueViolet", 0x8A2BE2},
    {"Brown", 0xA52A2A},
    {"BurlyWood", 0xDEB887},
    {"CadetBlue", 0x5F9EA0},
    {"Chartreuse", 0x7FFF00},
    {"Chocolate", 0xD2691E},
    {"Coral", 0xFF7F50},
    {"CornflowerBlue", 0x6495ED},
    {"Cornsilk", 0xFFF8DC},
    {"Crimson", 0xDC143C},
    {"Cyan", 0x00FFFF},
    {"DarkBlue", 0x00008B},
    {"DarkCyan", 0x008B8B},
    {"DarkGoldenRod", 0xB8860B},
    {"DarkGray", 0xA9A9A9},
    {"DarkGreen", 0x006400},
    {"DarkKhaki", 0xBDB76B},
    {"DarkMagenta", 0x8B008B},
    {"DarkOliveGreen", 0x556B2F},
    {"DarkOrange", 0xFF8C00},
    {"DarkOrchid", 0x9932CC},
    {"DarkRed", 0x8B0000},
    {"DarkSalmon", 0xE9967A},
    {"DarkSeaGreen", 0x8FBC8F},
    {"DarkSlateBlue", 0x483D8B},
    {"DarkSlateGray", 0x2F4F4F},
    {"DarkTurquoise", 0x00CED1},
    {"DarkViolet", 0x9400D3},
    {"DeepPink", 0xFF1493},
    {"DeepSkyBlue", 0x00BFFF},
    {"DimGray", 0x696969},
    {"DodgerBlue", 0x1E90FF},
    {"FireBrick", 0xB22222},
    {"FloralWhite", 0xFFFAF0},
    {"ForestGreen", 0x228B22},
    {"Fuchsia", 0xFF00FF},
    {"Gainsboro", 0xDCDCDC},
    {"GhostWhite", 0xF8F8FF},
    {"Gold", 0xFFD700},
    {"GoldenRod", 0xDAA520},
    {"Gray", 0x808080},
    {"Green", 0x008000},
    {"GreenYellow", 0xADFF2F},
    {"HoneyDew", 0xF0FFF0},
    {"HotPink", 0xFF69B4},
    {"IndianRed", 0xCD5C5C},
    {"Indigo", 0x4B0082},
    {"Ivory", 0xFFFFF0},
    {"Khaki", 0xF0E68C},
    {"Lavender", 0xE6E6FA},
    {"LavenderBlush", 0xFFF0F5},
    {"LawnGreen", 0x7CFC00},
    {"LemonChiffon", 0xFFFACD},
    {"LightBlue", 0xADD8E6},
    {"LightCoral", 0xF08080},
    {"LightCyan", 0xE0FFFF},
    {"LightGray", 0xD3D3D3},
    {"LightGreen", 0x90EE90},
    {"LightPink", 0xFFB6C1},
    {"LightSkyBlue", 0x87CEFA},
    {"LightSalmon", 0xFFA07A},
    {"LightSeaGreen", 0x20B2AA},
    {"LightSlateGray", 0x778899},
    {"LightSteelBlue", 0xB0C4DE},
    {"LightYellow", 0xFFFFE0},
    {"Lime", 0x00FF00},
    {"LimeGreen", 0x32CD32},
    {"Linen", 0xFAF0E6},
    {"Magenta", 0xFF00FF},
    {"Maroon", 0x800000},
    {"MediumTurquoise", 0x48D1CC},
    {"MediumVioletRed", 0xC71585},
    {"MediumAquamarine", 0x66CDAA},
    {"MediumBlue", 0x0000CD},
    {"MediumOrchid", 0xBA55D3},
    {"MediumPurple", 0x9370DB},
    {"MediumSeaGreen", 0x3CB371},
    {"MediumSlateBlue", 0x7B68EE},
    {"MediumSpringGreen", 0x00FA9A},
    {"MidnightBlue", 0x191970},
    {"MintCream", 0xF5FFFA},
    {"MistyRose", 0xFFE4E1},
    {"Moccasin", 0xFFE4B5},
    {"NavajoWhite", 0xFFDEAD},
    {"Navy", 0x000080},
    {"OldLace", 0xFDF5E6},
    {"Olive", 0x808000},
    {"OliveDrab", 0x6B8E23},
    {"Orange", 0xFFA500},
    {"OrangeRed", 0xFF4500},
    {"Orchid", 0xDA70D6},
    {"PaleGoldenRod", 0xEEE8AA},
    {"PaleGreen", 0x98FB98},
    {"PaleTurquoise", 0xAFEEEE},
    {"PaleVioletRed", 0xDB7093},
    {"Papayawhip", 0xFFEFD5},
    {"Peachpuff", 0xFFDAB9},
    {"Peru", 0xCD853F},
    {"Pink", 0xFFC0CB},
    {"Plum", 0xDDA0DD},
    {"PowderBlue", 0xB0E0E6},
    {"Purple", 0x800080},
    {"Red", 0xFF0000},
    {"RosyBrown", 0xBC8F8F},
    {"RoyalBlue", 0x4169E1},
    {"SaddleBrown", 0x8B4513},
    {"Salmon", 0xFA8072},
    {"SandyBrown", 0xF4A460},
    {"SeaGreen", 0x2E8B57},
    {"SeaShell", 0xFFF5EE},
    {"Sienna", 0xA0522D},
    {"Silver", 0xC0C0C0},
    {"SkyBlue", 0x87CEEB},
    {"SlateBlue", 0x6A5ACD},
    {"SlateGray", 0x708090},
    {"Snow", 0xFFFAFA},
    {"SpringGreen", 0x00FF7F},
    {"SteelBlue", 0x4682B4},
    {"Tan", 0xD2B48C},
    {"Teal", 0x008080},
    {"Thistle", 0xD8BFD8},
    {"Tomato", 0xFF6347},
    {"Turquoise", 0x40E0D0},
    {"Violet", 0xEE82EE},
    {"Wheat", 0xF5DEB3},
    {"White", 0xFFFFFF},
    {"WhiteSmoke", 0xF5F5F5},
    {"Yellow", 0xFFFF00},
    {"YellowGreen", 0x9ACD32},
}};

constexpr TKSColor kRed = 0x0000FF; // red in the lowest byte

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to the first 6 hex digits after the prefix; nullopt for none or a non-digit among them.
std::optional<std::uint32_t> HexNumber(const std::string& value) {
    // Callers have checked that value has a prefix character; substr would throw on an empty
    // string. A lone prefix gives no digits, and digits after the sixth are ignored, so the number
    // fits in 24 bits.
    const std::string digits = value.substr(1, 6);
    if (digits.empty())
        return std::nullopt;
    std::uint32_t n = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return n;
}

// Name of the dynamic Qt property that holds the design mode flag; SetDesignMode writes it and
// IsDesignMode reads it.
const char* const kDesignProperty = "scrivelDesignMode";

} // namespace

// The span points into a constant table with static storage, so it stays valid for the whole run.
std::span<const TKSNamedColor> KSColorNames() {
    return kColorNames;
}

// Tries the colour names first, then the two hex forms. Bad digits after a prefix give red, while
// text that is neither a name nor prefixed gives clKSNone, so callers can tell the two apart.
TKSColor ParseColor(const std::string& value) {
    for (const auto& named : kColorNames)
        if (ks::SameText(value, named.Name)) {
            const std::uint32_t rgb = named.RGB;
            // The table holds red in the highest of three bytes and TKSColor in the lowest, so the
            // outer bytes change places: Coral, 0xFF7F50, becomes 0x507FFF.
            return static_cast<TKSColor>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        }
    if (!value.empty() && value[0] == '$') {
        // Digits after '$' are already in TKSColor order and are taken as they are: "$0000FF" is
        // red.
        const auto n = HexNumber(value);
        return n ? static_cast<TKSColor>(*n) : kRed;
    }
    if (!value.empty() && value[0] == '#') {
        const auto n = HexNumber(value);
        if (!n)
            return kRed;
        // Digits after '#' have red first and need the same swap as the names. Short forms are not
        // widened: "#F00" is the number 0x000F00, a dark green, and not red.
        return static_cast<TKSColor>(((*n >> 16) & 0xFF) | (*n & 0xFF00) | ((*n & 0xFF) << 16));
    }
    return clKSNone;
}

namespace ks {

// Accepts an optional minus sign and decimal digits, nothing else. Empty text, a lone "-", a plus
// sign, spaces or a unit as in "12px" give nullopt, which the layout and font code takes as "leave
// it alone".
std::optional<int> StrToInt(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        // Stopping here keeps n far from the 64-bit limit however long the text is. The extra 1
        // lets 2147483648 through, which is valid only with a minus sign; the range test after the
        // loop turns it down without one.
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

// Takes 64 bits so that a caller can add two int values first and clamp the true sum.
int ClampCoordinate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, -kMaxCoordinate, kMaxCoordinate));
}

// clKSNone comes out as black, so a caller that wants to treat "no colour" differently must test
// for it before converting.
QColor ToQColor(TKSColor c) {
    if (c == clKSNone)
        return QColor(0, 0, 0);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString ToQt(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQt(const QString& s) {
    return s.toUtf8().toStdString();
}

// Looks for single lower-case letters in any order, so "lr" and "rl" mean the same. Whole words
// are not recognised: "left" contains both l and t and sets Left and Top.
TAnchors ParseAnchors(const std::string& value) {
    TAnchors a;
    a.Left = value.find('l') != std::string::npos;
    a.Top = value.find('t') != std::string::npos;
    a.Right = value.find('r') != std::string::npos;
    a.Bottom = value.find('b') != std::string::npos;
    return a;
}

namespace {

// One axis of the anchor layout: position and extent along it. Worked out in 64 bits and held within
// the coordinate range, whatever the numbers given.
void AnchorAxis(bool nearEdge, bool farEdge, int placedPos, int placedLen, int placedParent, int parent,
                int& pos, int& len) {
    // The placement stands unchanged when only the near edge is anchored, and also when neither is
    // and the parent had no extent to scale from.
    pos = placedPos;
    len = placedLen;
    const long long delta = static_cast<long long>(parent) - placedParent;
    if (nearEdge && farEdge) {
        // With both edges held, the length takes up the whole change: 100 long in a parent going
        // from 400 to 500 becomes 200. A parent that shrinks by more than the length leaves 0, not
        // a negative extent.
        len = std::max(0, ClampCoordinate(placedLen + delta));
    } else if (farEdge) {
        // With only the far edge held, the control keeps its length and its distance to that edge:
        // position 290 in a parent growing from 400 to 500 moves to 390.
        pos = ClampCoordinate(placedPos + delta);
    } else if (!nearEdge && placedParent > 0) {
        // With no edge held, the centre keeps its relative place. Position 50 and length 100 in a
        // parent going from 400 to 800 move the centre from 100 to 200, so the position becomes
        // 150.
        const double centre = placedPos + placedLen / 2.0;
        const double moved = centre * parent / placedParent - placedLen / 2.0;
        // The clamp is made on the double, before the cast, because converting a double outside
        // the integer range is undefined.
        pos = ClampCoordinate(static_cast<long long>(
            std::clamp(std::round(moved), -double(kMaxCoordinate), double(kMaxCoordinate))));
    }
}

} // namespace

// Treats the two axes independently. The placed sizes must be those the parent had when the
// control had the placed bounds; a mismatched pair shifts the result by the difference.
TBounds AnchorBounds(const TAnchors& anchors, const TBounds& placed, int placedW, int placedH, int parentW,
                     int parentH) {
    TBounds b;
    AnchorAxis(anchors.Left, anchors.Right, placed.X, placed.W, placedW, parentW, b.X, b.W);
    AnchorAxis(anchors.Top, anchors.Bottom, placed.Y, placed.H, placedH, parentH, b.Y, b.H);
    return b;
}

// Marks root and the descendants it has at this moment. Widgets added later do not take the flag
// over and need another call.
void SetDesignMode(QWidget* root, bool on) {
    if (!root)
        return;
    root->setProperty(kDesignProperty, on);
    for (QWidget* w : root->findChildren<QWidget*>())
        w->setProperty(kDesignProperty, on);
    root->update();
}

bool IsDesignMode(const QWidget* widget) {
    // A property that was never set reads as an invalid QVariant, which converts to false.
    return widget && widget->property(kDesignProperty).toBool();
}

} // namespace ks

// ---- Control kinds and their helper ----

namespace {

ks::TBounds BoundsOf(const QWidget* w) {
    return {w->x(), w->y(), w->width(), w->height()};
}

} // namespace

void TKSControlKind::ApplyColor(const QColor& color) {
    // TKSControlKind is not a widget itself; the cast reaches the QWidget side of the concrete
    // control class and gives null if there is none.
    auto* w = dynamic_cast<QWidget*>(this);
    if (!w)
        return;
    // Widget types take their background from different palette roles: plain ones from Window,
    // buttons from Button, entry fields from Base. Setting all three serves any of them.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Button, color);
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
    // Without this Qt does not fill a child widget with its palette colour, and the parent would
    // show through.
    w->setAutoFillBackground(true);
}

// Gives null for a null widget as well as for one that is not a control of this family.
IKSControl* QueryKSControl(QWidget* widget) {
    auto* kind = dynamic_cast<TKSControlKind*>(widget);
    return kind ? &kind->Helper() : nullptr;
}

// The helper is a QObject child of the control, so Qt deletes it with the control. Its filter on
// the control notices a later change of parent; WatchParent covers the parent the control already
// has.
TKSCtlHlp::TKSCtlHlp(QWidget* control, TKSControlKind* kind)
    : QObject(control), control_(control), kind_(kind) {
    platform::THandleRegistry::Instance().Register(control_);
    control_->installEventFilter(this);
    WatchParent();
}

std::string TKSCtlHlp::GetType() const {
    // A kind made by more than one class (Input and its multi-line form) names itself.
    const QMetaObject* meta = control_->metaObject();
    if (const int info = meta->indexOfClassInfo("KSKind"); info >= 0)
        return meta->classInfo(info).value();
    // The class name without its "TKSCtl_" prefix.
    const std::string cls = control_->metaObject()->className();
    // The prefix is seven characters long and is cut without being compared: "TKSCtl_Button" gives
    // "Button". A class name of seven characters or fewer gives an empty string.
    return cls.size() > 7 ? cls.substr(7) : std::string();
}

// Replaces the whole list and applies it. Rebase has to come after ApplyLayout, since it records
// the bounds set there as the reference for anchoring.
void TKSCtlHlp::SetAttributes(const TXMLNode& element) {
    attrs_ = element.Attributes;
    ApplyLayout();
    ApplyBgColor();
    ApplyFont();
    kind_->Invalidate();
    Rebase();
}

// Stores the value and calls Invalidate, but does not itself apply layout, colours or font again;
// ApplyLook does that for colours and font.
void TKSCtlHlp::SetAttribute(const std::string& name, const std::string& value) {
    // Every attribute of that name takes the value, so that reading (which takes the last one) sees it.
    bool found = false;
    for (auto& a : attrs_)
        if (ks::SameText(a.Name, name)) {
            a.Value = value;
            found = true;
        }
    if (!found)
        attrs_.push_back(TXMLAttr{name, value});
    kind_->Invalidate();
}

std::string TKSCtlHlp::GetAttribute(const std::string& name) const {
    // Searches from the back so that the last of several equal names wins. A missing attribute and
    // one set to empty text look the same to the caller.
    for (auto it = attrs_.rbegin(); it != attrs_.rend(); ++it)
        if (ks::SameText(it->Name, name))
            return it->Value;
    return {};
}

std::string TKSCtlHlp::ReadResource(const std::string& name) const {
    return reader_ ? reader_(name) : std::string();
}

// Returns nullopt for messages not dealt with here, 0 for a set-text message without a string, and
// 1 once the text is stored.
std::optional<std::int64_t> TKSControlKind::HandleMessage(int msg, const platform::MsgParam&,
                                                          const platform::MsgParam& lParam) {
    if (msg != platform::msgSetText)
        return std::nullopt;
    const auto* text = std::get_if<std::string>(&lParam);
    if (!text)
        return 0; // a number is not a text
    Helper().SetAttribute("text", *text);
    return 1;
}

// An onChange attribute that is present but empty counts as no handler.
bool TKSControlKind::NoChangeHandler() const {
    return Helper().GetAttribute("onChange").empty();
}

// Always holds a value here: a control without a text attribute reports an empty string, not
// nullopt.
std::optional<std::string> TKSControlKind::WindowText() const {
    return Helper().GetAttribute("text");
}

// Applies colours and font without the layout, so the control is not moved and its anchor
// reference stays as it is.
void TKSCtlHlp::ApplyLook() {
    ApplyBgColor();
    ApplyFont();
}

void TKSCtlHlp::ApplyLayout() {
    // Values beyond the coordinate range are held at its edge, so that no edge or centre computed
    // from them overflows.
    anchors_ = ks::ParseAnchors(GetAttribute("Anchors"));
    // Each of the four values is applied on its own, with its partner read back from the control,
    // so a missing or non-numeric one leaves that part of the geometry as it was. A negative W or
    // H becomes 0, while X and Y may be negative.
    if (auto w = ks::StrToInt(GetAttribute("W")))
        control_->resize(std::max(0, ks::ClampCoordinate(*w)), control_->height());
    if (auto h = ks::StrToInt(GetAttribute("H")))
        control_->resize(control_->width(), std::max(0, ks::ClampCoordinate(*h)));
    if (auto x = ks::StrToInt(GetAttribute("X")))
        control_->move(ks::ClampCoordinate(*x), control_->y());
    if (auto y = ks::StrToInt(GetAttribute("Y")))
        control_->move(control_->x(), ks::ClampCoordinate(*y));
}

void TKSCtlHlp::ApplyBgColor() {
    const std::string bg = GetAttribute("bgColor");
    // Text that ParseColor does not know arrives as clKSNone and is painted black. An empty
    // attribute changes nothing, so clearing bgColor does not bring back an earlier colour.
    if (!bg.empty())
        kind_->ApplyColor(ks::ToQColor(ParseColor(bg)));
}

void TKSCtlHlp::ApplyFont() {
    QFont f = control_->font();
    const std::string family = GetAttribute("fontFamily");
    if (!family.empty())
        f.setFamilies({ks::ToQt(family.substr(0, 31))});
    // Sizes are capped at 1000 either way; "-16" sets 16 pixels. The sign is turned in 64 bits
    // because the smallest int has no positive counterpart.
    if (auto size = ks::StrToInt(GetAttribute("fontSize"))) {
        // A negative size is a height in pixels; 0 keeps the size.
        if (*size > 0)
            f.setPointSize(std::min(*size, 1000));
        else if (*size < 0)
            f.setPixelSize(std::min(-static_cast<long long>(*size), 1000LL));
    }
    // Each flag is set or cleared by the presence of its letter, so "bi" is bold italic and a
    // missing fontStyle also switches off styles the font already had.
    const std::string style = GetAttribute("fontStyle");
    f.setItalic(style.find('i') != std::string::npos);
    f.setBold(style.find('b') != std::string::npos);
    f.setUnderline(style.find('u') != std::string::npos);
    f.setStrikeOut(style.find('s') != std::string::npos);
    control_->setFont(f);

    const std::string fc = GetAttribute("fontColor");
    if (!fc.empty()) {
        const QColor c = ks::ToQColor(ParseColor(fc));
        // Labels draw their text with WindowText, buttons with ButtonText and entry fields with
        // Text, so all three are set.
        QPalette pal = control_->palette();
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::ButtonText, c);
        pal.setColor(QPalette::Text, c);
        control_->setPalette(pal);
    }
    // Called even if no font attribute was given, and only after font and palette are set, so a
    // kind can rely on the final values.
    kind_->FontApplied();
}

// Makes the current bounds and parent size the new anchor reference. Without a parent there is no
// size to relate to, so placedValid_ turns false and ParentResized will take a reference before it
// moves anything.
void TKSCtlHlp::Rebase() {
    QWidget* parent = control_->parentWidget();
    placed_ = BoundsOf(control_);
    lastBounds_ = placed_;
    placedValid_ = parent != nullptr;
    if (parent) {
        placedParent_ = parent->size();
        lastParentSize_ = placedParent_;
    }
}

namespace {

// Set on the parent and pointing to its watcher, so that Ensure can find out whether there is one.
const char* const kParentWatchProperty = "scrivelParentWatch";

// The one event filter on a widget that holds controls: it hands each resize of the widget to the
// controls in it. (A filter of each control's own made every event of a parent with n controls pass n
// filters, so placing n controls took n * n steps.) Owned by the widget it watches.
class TParentWatch final : public QObject {
public:
    explicit TParentWatch(QWidget* parent) : QObject(parent), parent_(parent) {
        parent->installEventFilter(this);
        parent->setProperty(kParentWatchProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    }

    static void Ensure(QWidget* parent) {
        // The second and later controls on the same parent find the property set and add no
        // further filter.
        if (!parent->property(kParentWatchProperty).value<QObject*>())
            new TParentWatch(parent);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) {
            for (QObject* child : parent_->children()) {
                // The children include plain widgets and this watcher itself; the cast passes over
                // them. HelperIfMade is used so that a resize does not create helpers.
                auto* kind = dynamic_cast<TKSControlKind*>(child);
                if (kind && kind->HelperIfMade())
                    kind->HelperIfMade()->ParentResized();
            }
        }
        // The event is only observed; the parent must still handle its own resize.
        return false;
    }

private:
    QWidget* parent_;
};

} // namespace

// Needed for each new parent. A control without one is left alone until a ParentChange event leads
// here again.
void TKSCtlHlp::WatchParent() {
    if (QWidget* parent = control_->parentWidget())
        TParentWatch::Ensure(parent);
}

void TKSCtlHlp::ParentResized() {
    QWidget* parent = control_->parentWidget();
    // setGeometry below can run code that leads back here; arranging_ keeps such a nested call
    // from moving the control or the reference midway.
    if (!parent || arranging_)
        return;
    // In the designer a control stays where its X and Y put it when its parent is resized, as the
    // running program places it at start; what the designer shows is what the description holds.
    if (!placedValid_ || ks::IsDesignMode(control_)) {
        // The control stays put but the reference follows the parent, so the first resize after
        // design mode starts from the current state and the control does not jump.
        Rebase();
        return;
    }
    // Moved or sized by someone else since the last look: that is its new placement, made while the
    // parent still had the size seen last.
    if (BoundsOf(control_) != lastBounds_) {
        // Uses lastParentSize_, which must therefore not be updated before this test. If the
        // parent grew from 400 to 500, the control was then moved, and the parent now grows to
        // 600, the new placement belongs to 500.
        placed_ = BoundsOf(control_);
        placedParent_ = lastParentSize_;
    }
    const QSize now = parent->size();
    lastParentSize_ = now;
    // Works from the original placement, not from the previous result, so rounding does not add up
    // and a control squeezed to 0 regains its size: 100 wide in a parent of 400, anchored on both
    // sides, becomes 0 at 250 and 100 again at 400.
    const ks::TBounds b = ks::AnchorBounds(anchors_, placed_, placedParent_.width(), placedParent_.height(),
                                           now.width(), now.height());
    arranging_ = true;
    control_->setGeometry(b.X, b.Y, b.W, b.H);
    arranging_ = false;
    // Read back from the widget because its minimum or maximum size may have altered the request;
    // keeping b instead would make the next call take the difference for a move by someone else.
    lastBounds_ = BoundsOf(control_);
}

bool TKSCtlHlp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && event->type() == QEvent::ParentChange) {
        // The control already has its new parent when this event arrives. Bounds and size recorded
        // under the old one mean nothing there, so the reference is taken afresh. The old parent's
        // watcher may stay, as it goes through that parent's current children only.
        WatchParent();
        Rebase();
    }
    return QObject::eventFilter(watched, event);
}

void TKSCtlHlp::PaintParentBackground(QWidget* parent, QWidget* control, QPainter& painter, QRect area) {
    if (!parent || !control)
        return;
    // An empty area stands for the whole control; any other is cut to the control, and nothing is
    // painted if no part of it remains.
    area = (area.isEmpty() ? control->rect() : area).intersected(control->rect());
    const QPoint at = control->pos();
    if (area.isEmpty() || at.x() < -ks::kMaxCoordinate || at.x() > ks::kMaxCoordinate ||
        at.y() < -ks::kMaxCoordinate || at.y() > ks::kMaxCoordinate)
        return; // nothing of a parent (of at most that size) lies under a control moved that far
    // The parent paints the part under `area` into an image of that size, shifted by the control's
    // position and the part's offset in it.
    const qreal dpr = control->devicePixelRatioF();
    // The image is sized in device pixels and then told its ratio, so drawing goes on in logical
    // units: an area of 100 by 20 at ratio 2 needs 200 by 40 pixels.
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(dpr);
    // A new QImage has undefined contents; places the parent leaves unpainted must come out
    // transparent.
    image.fill(Qt::transparent);
    // The region is in the parent's coordinates: a control at (30, 40) with an area starting at
    // (5, 5) asks for the part from (35, 45). The flags leave out DrawChildren, otherwise the
    // parent would render this control too and painting would call itself.
    parent->render(&image, QPoint(), QRegion(area.translated(control->pos())), QWidget::DrawWindowBackground);
    painter.save();
    painter.drawImage(area.topLeft(), image);
    painter.restore();
}
