#include "platform/Handles.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "platform/QtText.h"
#include "platform/WindowLimits.h"

namespace platform {

namespace {

// A parameter as a number: integers are themselves; a text counts as true unless it is empty or "0"
// (the way a script would read it), and is never taken as a memory address.
std::int64_t AsNumber(const MsgParam& p) {
    if (const auto* n = std::get_if<std::int64_t>(&p))
        return *n;
    const auto& s = std::get<std::string>(p);
    return (s.empty() || s == "0") ? 0 : 1;
}

// The text a widget shows: title of a window, text of a text-carrying control, otherwise the text kept
// as the widget's window title (set with SetWindowText, not shown).
std::string DefaultText(const QWidget* w) {
    if (w->isWindow())
        return FromQt(w->windowTitle());
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return FromQt(e->text());
    if (const auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return FromQt(m->toPlainText());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return FromQt(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return FromQt(l->text());
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return FromQt(g->title());
    return FromQt(w->windowTitle());
}

void SetDefaultText(QWidget* w, const std::string& text) {
    const QString t = ToQt(text);
    if (w->isWindow())
        w->setWindowTitle(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else
        w->setWindowTitle(t);
}

std::string TextOf(const QWidget* w) {
    if (const auto* target = dynamic_cast<const IMessageTarget*>(w))
        if (auto t = target->WindowText())
            return *t;
    return DefaultText(w);
}

// 0 unchecked, 1 checked, 2 partly checked (tri-state check boxes only).
std::int64_t CheckState(const QAbstractButton* b) {
    if (const auto* c = qobject_cast<const QCheckBox*>(b); c && c->isTristate())
        return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    return b->isChecked() ? 1 : 0;
}

void SetCheckState(QAbstractButton* b, std::int64_t state) {
    if (auto* c = qobject_cast<QCheckBox*>(b); c && c->isTristate()) {
        c->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    if (!b->isCheckable())
        return;
    const bool on = state != 0;
    if (on || !b->isChecked()) {
        b->setChecked(on);
        return;
    }
    // Qt refuses to uncheck the checked button of an exclusive group; the message sets the state
    // directly, as a program expects, so the exclusivity is lifted for the moment.
    QButtonGroup* group = b->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(autoExclusive);
    if (groupExclusive)
        group->setExclusive(true);
}

// One key stroke of the character `c` (a code point) as the keyboard delivers it to the widget.
void TypeCharacter(QWidget* w, char32_t c) {
    int key = Qt::Key_unknown;
    QString text;
    switch (c) {
    case '\r':
    case '\n':
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    case '\b':
        key = Qt::Key_Backspace;
        break;
    case '\t':
        key = Qt::Key_Tab;
        text = QStringLiteral("\t");
        break;
    case 27:
        key = Qt::Key_Escape;
        break;
    default:
        if (c < 32 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return;
        text = QString::fromUcs4(&c, 1);
        // Letters and digits carry their key as the keyboard's events do (the upper-case letter).
        if (c < 128)
            key = QChar(static_cast<char16_t>(c)).toUpper().unicode();
        break;
    }
    // An editable combo box types into its edit field.
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// A run of printable characters as one key event: the widget inserts its text at once.
void TypeText(QWidget* w, const QString& text) {
    QWidget* target = w->focusProxy() ? w->focusProxy() : w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void Type(QWidget* w, const MsgParam& what) {
    std::u32string chars;
    if (const auto* n = std::get_if<std::int64_t>(&what)) {
        if (*n < 0 || *n > 0x10FFFF)
            return;
        chars.push_back(static_cast<char32_t>(*n));
    } else {
        chars = ToQt(std::get<std::string>(what)).toStdU32String();
    }
    // Each key may run event code that removes the widget.
    const QPointer<QWidget> alive(w);
    const auto* target = dynamic_cast<const IMessageTarget*>(w);
    const bool runsWhole = target != nullptr && target->TakesTypedRunsWhole();
    for (std::size_t i = 0; i < chars.size();) {
        if (!alive || !alive->isEnabled())
            return;
        std::size_t end = i;
        while (runsWhole && end < chars.size() && QChar::isPrint(chars[end]))
            ++end;
        if (end - i < 2) {
            TypeCharacter(alive, chars[i++]);
            continue;
        }
        TypeText(alive, QString::fromUcs4(chars.data() + i, static_cast<qsizetype>(end - i)));
        i = end;
    }
}

std::int64_t DefaultMessage(QWidget* w, int msg, const MsgParam& wParam, const MsgParam& lParam) {
    switch (msg) {
    case msgEnable:
        w->setEnabled(AsNumber(wParam) != 0);
        return 0;
    case msgSetText: {
        const auto* text = std::get_if<std::string>(&lParam);
        if (!text)
            return 0; // a number is not a text
        SetDefaultText(w, *text);
        return 1;
    }
    case msgGetText: {
        const auto len = static_cast<std::int64_t>(TextOf(w).size());
        if (const auto* size = std::get_if<std::int64_t>(&wParam); size && *size > 0)
            return std::min(len, *size - 1);
        return len;
    }
    case msgGetTextLength:
        return static_cast<std::int64_t>(TextOf(w).size());
    case msgClose:
        if (w->isWindow())
            w->close();
        return 0;
    case msgShowWindow:
        w->setVisible(AsNumber(wParam) != 0);
        return 0;
    case msgGetCheck:
        if (const auto* b = qobject_cast<QAbstractButton*>(w))
            return CheckState(b);
        return 0;
    case msgSetCheck:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            SetCheckState(b, AsNumber(wParam));
        return 0;
    case msgClick:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->click();
        return 0;
    case msgChar:
        Type(w, wParam);
        return 0;
    default:
        return 0;
    }
}

} // namespace

THandleRegistry::THandleRegistry() : watcher_(std::make_unique<QObject>()) {}

THandleRegistry::~THandleRegistry() = default;

THandleRegistry& THandleRegistry::Instance() {
    static THandleRegistry registry;
    return registry;
}

Handle THandleRegistry::Register(QWidget* widget) {
    if (!widget)
        return 0;
    if (auto it = handles_.find(widget); it != handles_.end())
        return it->second;
    const Handle h = next_++;
    widgets_.emplace(h, widget);
    handles_.emplace(widget, h);
    // The widget is half destroyed when the signal arrives: only its address is used, as a key.
    QObject::connect(widget, &QObject::destroyed, watcher_.get(), [this, h, widget] {
        widgets_.erase(h);
        handles_.erase(widget);
    });
    return h;
}

QWidget* THandleRegistry::Find(Handle handle) const {
    auto it = widgets_.find(handle);
    return it == widgets_.end() ? nullptr : it->second;
}

Handle THandleRegistry::HandleOf(const QWidget* widget) const {
    auto it = handles_.find(widget);
    return it == handles_.end() ? 0 : it->second;
}

std::int64_t THandleRegistry::SendMessage(Handle handle, int msg, const MsgParam& wParam,
                                          const MsgParam& lParam) {
    QWidget* w = Find(handle);
    if (!w)
        return 0;
    if (auto* target = dynamic_cast<IMessageTarget*>(w))
        if (auto r = target->HandleMessage(msg, wParam, lParam))
            return *r;
    return DefaultMessage(w, msg, wParam, lParam);
}

bool THandleRegistry::SetWindowText(Handle handle, const std::string& text) {
    if (!Find(handle))
        return false;
    return SendMessage(handle, msgSetText, std::int64_t{0}, text) != 0;
}

std::string THandleRegistry::GetWindowText(Handle handle) const {
    const QWidget* w = Find(handle);
    return w ? TextOf(w) : std::string();
}

void THandleRegistry::SetWindowPos(Handle handle, int x, int y) {
    QWidget* w = Find(handle);
    if (!w)
        return;
    w->move(x, y);
    w->raise();
    if (w->isWindow())
        w->activateWindow();
}

void THandleRegistry::SetWindowSize(Handle handle, int width, int height) {
    QWidget* w = Find(handle);
    if (!w)
        return;
    w->resize(BoundedExtent(width), BoundedExtent(height));
    w->raise();
    if (w->isWindow())
        w->activateWindow();
}

} // namespace platform
