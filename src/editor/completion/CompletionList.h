#pragma once
// TAdvEditCompletionList: the pop-up list window of the code editor's completion engine. A list box
// with a single border, shown as a tool window on the desktop (not a child of the editor) without
// taking the focus; its rows are drawn from the engine's items (field 1, and in template mode the
// template's name in bold on the right). The mouse selects rows and, released over the list, inserts
// the row; the window also runs the engine's delay timer.

#include "editor/completion/Completion.h"

#include <QListView>
#include <QTimer>

#include <memory>

class TAdvancedEditor;
class TCompletionModel;

class TAdvEditCompletionList : public QListView, public ICompletionList {
    Q_OBJECT
public:
    TAdvEditCompletionList(TAdvancedEditor* editor, TCompletion* engine);
    ~TAdvEditCompletionList() override;

    TCompletion& Engine() const { return *engine_; }
    TAdvancedEditor& Editor() const { return *editor_; }
    // Where the window was last placed (screen pixels).
    const TScreenRect& Placement() const { return placement_; }
    bool TimerActive() const { return delay_.isActive(); }

    // ICompletionList
    void StartTimer(int ms) override;
    void StopTimer() override;
    void Open(int selected) override;
    void Hide() override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The row under a viewport point; while dragging, scrolling when the pointer is above or below.
    void TrackPointer(const QPoint& pos);
    void ScrollTick();

    TAdvancedEditor* editor_;
    TCompletion* engine_;
    std::unique_ptr<TCompletionModel> model_;
    QTimer delay_;
    QTimer scroll_;
    int scrollStep_ = 0; // -1 up, +1 down while the pointer is outside with the button held
    TScreenRect placement_;
};
