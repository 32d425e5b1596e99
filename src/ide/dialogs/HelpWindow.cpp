#include "ide/dialogs/HelpWindow.h"

#include <algorithm>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/highlight/WordList.h"
#include "platform/QtText.h"
#include "platform/Shell.h"

namespace {

using platform::ToQt;

std::string ResourceText(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), index_(MakeIndex()) {
    setObjectName("HelpWindow");
    setWindowTitle("Scrivel Reference");
    resize(820, 640);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName("lbHelpTopic");
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("tbHelp");
    // Links within the reference go to their heading here; web addresses open in the browser.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });
    auto* contents = new QPushButton("Contents", this);
    contents->setObjectName("btnHelpContents");
    connect(contents, &QPushButton::clicked, this, [this] { ShowContents(); });
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(title_, 1);
    buttons->addWidget(contents);
    buttons->addWidget(close);
    layout->addWidget(browser_, 1);
    layout->addLayout(buttons);
}

THelpWindow::~THelpWindow() = default;

std::unique_ptr<THelpIndex> THelpWindow::MakeIndex() {
    std::vector<std::pair<std::string, std::string>> library;
    for (const char* name : {"KMWin32.php", "KMInc.php", "KMXml.php"})
        library.emplace_back(name, ResourceText((std::string(":/help/") + name).c_str()));
    const std::string_view functions = FindWordResource("PHPFuncs").value_or(std::string_view());
    return std::make_unique<THelpIndex>(ResourceText(":/help/Reference.md"), std::move(library), functions);
}

void THelpWindow::ShowContents() {
    if (!showingReference_) {
        browser_->setMarkdown(ToQt(index_->Reference()));
        showingReference_ = true;
    }
    title_->clear();
    browser_->moveCursor(QTextCursor::Start);
    browser_->verticalScrollBar()->setValue(0);
}

bool THelpWindow::ShowWord(const std::string& word) {
    const THelpEntry entry = index_->Find(word);
    if (entry.Kind == THelpEntry::TKind::None)
        return false;
    show();
    switch (entry.Kind) {
    case THelpEntry::TKind::None:
        break;
    case THelpEntry::TKind::Reference:
        ShowContents();
        ShowReferenceLine(entry.Line);
        break;
    case THelpEntry::TKind::Page:
        browser_->setMarkdown(ToQt(entry.Page));
        showingReference_ = false;
        break;
    }
    title_->setText(ToQt("F1: " + word));
    return true;
}

void THelpWindow::ShowReferenceLine(int line) {
    // Where the entry's line starts in the shown document: the length of the reference up to that line,
    // rendered alone (the blocks before it come out the same as in the whole document).
    std::string prefix;
    std::size_t at = 0;
    const std::string& text = index_->Reference();
    for (int i = 0; i < line && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    prefix = text.substr(0, at == std::string::npos ? text.size() : at);
    QTextDocument before;
    before.setMarkdown(ToQt(prefix));
    QTextDocument* doc = browser_->document();
    const int position = std::clamp(before.characterCount() - 1, 0, std::max(0, doc->characterCount() - 1));
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    // The prefix may end in an empty block (after a table or a list) where the whole document goes on
    // with the entry itself.
    while (cursor.block().text().isEmpty() && cursor.block().next().isValid())
        cursor.setPosition(cursor.block().next().position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    browser_->setTextCursor(cursor);
    // The entry at the top of the view, not just somewhere on screen (the window is shown by now, so
    // the document is laid out for its width).
    QScrollBar* bar = browser_->verticalScrollBar();
    bar->setValue(bar->value() + browser_->cursorRect(cursor).top() - 6);
}

void THelpWindow::FollowLink(const QUrl& url) {
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        platform::ShellOpen(platform::FromQt(url.toString()));
        return;
    }
    if (!url.hasFragment())
        return;
    const int line = index_->HeadingLine(platform::FromQt(url.fragment()));
    if (line < 0)
        return;
    ShowContents();
    ShowReferenceLine(line);
}

int THelpWindow::TopPosition() const {
    return browser_->cursorForPosition(QPoint(4, 4)).position();
}
