#pragma once
// The help window: the script library's reference (compiled into the IDE, so it matches the library
// the IDE installs), shown at the entry F1 found for a word of the code, or a short page for a library
// method or a PHP function that the reference does not list. Links to other places of the reference
// follow inside the window; web addresses open in the browser.

#include <memory>
#include <string>

#include <QWidget>

#include "ide/codenav/HelpIndex.h"

class QLabel;
class QTextBrowser;
class QUrl;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    ~THelpWindow() override;

    // The compiled-in reference, library files and PHP function list.
    static std::unique_ptr<THelpIndex> MakeIndex();
    const THelpIndex& Index() const { return *index_; }

    // Shows the whole reference from its top.
    void ShowContents();
    // Shows the window with what F1 on `word` leads to; false (nothing changes) when there is nothing
    // for it.
    bool ShowWord(const std::string& word);

    QTextBrowser* Browser() const { return browser_; }
    // The character position of the document the view shows at its top (for tests).
    int TopPosition() const;

    // A click on a link: a heading of the reference ("#the-log"), or a web address for the browser.
    void FollowLink(const QUrl& url);

private:
    void ShowReferenceLine(int line);

    std::unique_ptr<THelpIndex> index_;
    QTextBrowser* browser_;
    QLabel* title_;
    bool showingReference_ = false;
};
