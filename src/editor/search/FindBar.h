#pragma once
// TFindBar: the find (and replace) bar of a code editor. A thin widget over TEditorSearch
// (AESearch.h): the text, match case, whole word and regular expression; Enter or F3 finds the next
// match, Shift+Enter or Shift+F3 the previous one, Esc closes the bar. With the replace row (Ctrl+H)
// it replaces the selected match or every match as one undo step. While it is shown every match on
// screen is marked. Notices (wrapped around, not found, how many replaced, a bad pattern) go out
// through the Notice signal for the host's status bar, and show in the bar itself.

#include "editor/search/EditorSearch.h"
#include "editor/view/AdvEdit.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

class TFindBar : public QWidget {
    Q_OBJECT
public:
    TFindBar(QWidget* parent, TAdvancedEditor* editor);
    ~TFindBar() override;

    TAdvancedEditor* Editor() const { return editor_.data(); }

    // Shows the bar with the find row only (Ctrl+F) or with the replace row too (Ctrl+H); a
    // selection within one line becomes the text to find. The find field gets the focus.
    void OpenFind();
    void OpenReplace();
    // Hides the bar, removes the marks and gives the focus back to the editor (Esc).
    void CloseBar();
    bool ReplaceShown() const;

    // The actions of the bar; each reports through Notice.
    bool FindNext();
    bool FindPrevious();
    bool ReplaceOne(); // replaces the selected match (if the selection is one) and finds the next
    int ReplaceAllMatches();

    QLineEdit* FindEdit() const { return findEdit_; }
    QLineEdit* ReplaceEdit() const { return replaceEdit_; }
    QCheckBox* MatchCaseBox() const { return matchCase_; }
    QCheckBox* WholeWordBox() const { return wholeWord_; }
    QCheckBox* RegexBox() const { return regex_; }
    const TEditorSearch& Search() const { return search_; }
    // The last notice shown.
    QString NoticeText() const;
    // How many match pieces the last paint of the editor marked (one per display row a match covers).
    int MarkedPieces() const { return markedPieces_; }

signals:
    void Notice(const QString& text);
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool UpdateSearch(); // from the fields; false (with a notice) when the pattern is unusable
    bool Find(bool forward);
    void Show(bool withReplace);
    void SetNotice(const QString& text, bool error = false);
    QString SkippedNote() const; // the note on long lines the last search left out, or nothing
    void PaintMarks(QPainter& p, int firstRow, int lastRow);
    void Incremental();

    QPointer<TAdvancedEditor> editor_; // the bar may outlive its editor (siblings in one window)
    TEditorSearch search_;
    QLineEdit* findEdit_;
    QLineEdit* replaceEdit_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QCheckBox* regex_;
    QLabel* replaceLabel_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
    QLabel* notice_;
    int markedPieces_ = 0;
    std::vector<TSearchMatch> scratch_;
};
