/*
 * Builds the debug window and links it to a core through two callbacks, one for log lines and one
 * for the script's running state. The console holds the state and makes the window on demand,
 * filling it from the recorded log or, when that is empty, with the engine version. From then on
 * each new line goes straight to the window. In the other direction, the buttons wrap their code
 * in PHP tags and hand it to the run function, which executes it on the same core.
 */
#include "runtime/gui/Debug.h"

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiApp.h"
#include "shared/controls/KSCtl.h"

namespace runtime {

namespace {

constexpr int kFormW = 469;
constexpr int kFormH = 457;

// The parent owns the returned box. The font families are tried in order, so a system without the
// first one still gets fixed-width text.
QPlainTextEdit* MakeMemo(QWidget* parent, const QColor& text) {
    auto* memo = new QPlainTextEdit(parent);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFamilies(
        {QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    f.setPixelSize(12);
    memo->setFont(f);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, text);
    memo->setPalette(pal);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

// The whole window, frame included, in the bottom right corner of the screen's free area.
void PlaceBottomRight(QWidget* form) {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        const QRect frame = form->frameGeometry();
        // QRect::right() is left + width - 1, hence the + 1: on a free area 1920 wide starting at
        // 0, right() is 1919 and a frame 469 wide goes to x = 1451.
        form->move(r.right() + 1 - frame.width(), r.bottom() + 1 - frame.height());
    }
}

bool ShowAtStart() {
    const char* v = std::getenv("SCRIVEL_DEBUG_CONSOLE");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

} // namespace

// ---- TDbgForm ----

TDbgForm::TDbgForm(std::function<void(const std::string&)> run, QWidget* parent)
    : QWidget(parent, Qt::Window), run_(std::move(run)) {
    setObjectName(QStringLiteral("DbgForm"));
    setWindowTitle(QStringLiteral("PHP Core Debug"));
    // Qt leaves this window out when it decides whether the last window has closed, so an open
    // console does not hold the application up.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kFormW, kFormH);

    bbTerminate = new QPushButton(QStringLiteral("Stop"), this);
    bbTerminate->setObjectName(QStringLiteral("bbTerminate"));
    bbTerminate->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    bbTerminate->setGeometry(8, 8, 69, 25);
    // Stays disabled until SetRunning reports a running script.
    bbTerminate->setEnabled(false);

    bbTest = new QPushButton(QStringLiteral("Test"), this);
    bbTest->setObjectName(QStringLiteral("bbTest"));
    bbTest->setGeometry(84, 8, 75, 25);

    mmLog = MakeMemo(this, QColor(192, 192, 192));
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);

    mmExec = MakeMemo(this, Qt::yellow);
    mmExec->setObjectName(QStringLiteral("mmExec"));
    mmExec->setPlainText(QStringLiteral("global $App;\n$App->Window['MainWnd']->Show();"));

    bbExec = new QPushButton(QStringLiteral("Exec!"), this);
    bbExec->setObjectName(QStringLiteral("bbExec"));

    connect(bbTerminate, &QPushButton::clicked, this, &TDbgForm::bbTerminateClick);
    connect(bbTest, &QPushButton::clicked, this, &TDbgForm::bbTestClick);
    connect(bbExec, &QPushButton::clicked, this, &TDbgForm::bbExecClick);
    // Lays the children out at once with the current size, without waiting for Qt to send the
    // first resize event.
    QResizeEvent initial(size(), size());
    resizeEvent(&initial);
}

void TDbgForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The log fills the space between the buttons and the code box; the code box and its button keep
    // to the bottom edge, the box stretching with the width.
    const int w = width();
    const int h = height();
    // At the initial 469 by 457 the log is 453 by 306 and ends at y = 346, three pixels above the
    // code box at 349. The max calls keep a very small window from giving negative sizes.
    mmLog->setGeometry(8, 40, std::max(0, w - 16), std::max(0, h - 40 - 111));
    mmExec->setGeometry(8, h - 108, std::max(0, w - 8 - 68), 69);
    bbExec->setGeometry(w - 65, h - 108, 49, 69);
}

void TDbgForm::AddLog(const std::string& text) {
    mmLog->setPlainText(ks::ToQt(text));
    QScrollBar* bar = mmLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TDbgForm::AppendLog(const std::string& line) {
    std::string text = line;
    // appendPlainText starts a new paragraph itself, so a line end left in the text would show as
    // an empty line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    mmLog->appendPlainText(ks::ToQt(text));
    QScrollBar* bar = mmLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TDbgForm::RunCode(const std::string& code) {
    if (run_) {
        run_("<?php " + code + " ?>");
    }
}

void TDbgForm::SetRunning(bool running) {
    bbTerminate->setEnabled(running);
}

void TDbgForm::bbTerminateClick() {
    RunCode("global $App; $App->Terminate();");
}

void TDbgForm::bbTestClick() {
    RunCode("rem(\"Test\");");
}

void TDbgForm::bbExecClick() {
    RunCode(ks::FromQt(mmExec->toPlainText()));
}

// ---- TDebugConsole ----

TDebugConsole::TDebugConsole(std::function<void(const std::string&)> run,
                             std::function<std::string()> version, std::function<std::string()> logText)
    : run_(std::move(run)), version_(std::move(version)), logText_(std::move(logText)) {}

TDebugConsole::~TDebugConsole() {
    // The form has no parent, so the console must delete it. The QPointer is null if the form is
    // already gone, and deleting null does nothing.
    delete form_.data();
}

std::string TDebugConsole::InitialText() const {
    const std::string v = version_ ? version_() : std::string();
    return "PHP version " + (v.empty() ? std::string("?") : v);
}

void TDebugConsole::AddLog(const std::string& line) {
    // Without a form the line needs no keeping here: Form() reads the whole log through logText_
    // when it makes the window.
    if (form_ == nullptr) {
        return;
    }
    // The first recorded line replaces the version text; later ones are added below it.
    if (formHasLines_) {
        form_->AppendLog(line);
    } else {
        form_->AddLog(line);
        formHasLines_ = true;
    }
}

void TDebugConsole::SetRunning(bool running) {
    // Stored before the form is looked at, because a form made later, even by the Show() below,
    // takes its button state from here.
    running_ = running;
    if (form_ != nullptr) {
        form_->SetRunning(running);
    }
    if (running && ShowAtStart()) {
        Show();
    }
}

TDbgForm* TDebugConsole::Form() {
    // Also makes a new form if the earlier one was destroyed, since the QPointer then reads null.
    // formHasLines_ is set anew here to match what the new window shows.
    if (form_ == nullptr && EnsureGuiApplication()) {
        form_ = new TDbgForm(run_);
        const std::string log = logText_ ? logText_() : std::string();
        formHasLines_ = !log.empty();
        form_->AddLog(formHasLines_ ? log : InitialText());
        form_->SetRunning(running_);
    }
    return form_.data();
}

void TDebugConsole::Show() {
    TDbgForm* form = Form();
    if (form == nullptr) {
        return;
    }
    if (!formHasLines_) {
        // The engine's version is known once it runs; the form may have been made before.
        form->AddLog(InitialText());
    }
    form->show();
    PlaceBottomRight(form);
    // The window manager adds its frame once the window is up: place it again then.
    QTimer::singleShot(200, form, [form] { PlaceBottomRight(form); });
}

TDebugConsole* AttachDebugConsole(TPHPCore& core) {
    // Tested before anything is made, so callbacks already in place are left untouched.
    if (core.OnLogLine || core.OnScriptRunning) {
        return nullptr;
    }
    // The console's functions keep this bare pointer, so they may only be called while the core
    // exists.
    TPHPCore* c = &core;
    auto console = std::make_shared<TDebugConsole>(
        [c](const std::string& code) { c->Executor().Execute(code, "DebugWindow"); },
        [c] { return c->Executor().EngineVersion(); }, [c] { return c->LogText(); });
    // Both callbacks share ownership of the console: it lives until the last of them is replaced
    // or destroyed, and the pointer returned below is valid only that long.
    core.OnLogLine = [console](const std::string& line) { console->AddLog(line); };
    core.OnScriptRunning = [console](bool running) { console->SetRunning(running); };
    return console.get();
}

} // namespace runtime
