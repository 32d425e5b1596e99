// A plain main window used until the IDE's full main window is part of the build: it shows the current
// project and offers opening, saving and running it.

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "AppLogic.h"
#include "AppObjects.h"
#include "MainWindowFactory.h"

namespace {

// The window registers itself with logic_ as the application view and also calls into logic_ from
// its toolbar. Both references are kept, not copied, so objects and logic must outlive the window.
class TFallbackWindow : public QMainWindow, public TAppView {
public:
    TFallbackWindow(TAppObjects& objects, TAppLogic& logic) : objects_(objects), logic_(logic) {
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        title_ = new QLabel(central);
        log_ = new QPlainTextEdit(central);
        log_->setReadOnly(true);
        layout->addWidget(title_);
        layout->addWidget(new QLabel(QStringLiteral("Execution log:"), central));
        layout->addWidget(log_);
        setCentralWidget(central);
        auto* bar = addToolBar(QStringLiteral("Main"));
        bar->addAction(QStringLiteral("Open Project..."), this, [this] {
            const QString file = QFileDialog::getOpenFileName(
                this, QStringLiteral("Open Project"), QString::fromStdString(objects_.ProjectsFolder()),
                QStringLiteral("KS Projects (*.ksp)"));
            // A cancelled dialog gives an empty name, which leaves the current project open.
            if (!file.isEmpty())
                logic_.OpenProject(file.toStdString());
            RefreshProjectView();
        });
        bar->addAction(QStringLiteral("Save All"), this, [this] { logic_.SaveAll(); });
        bar->addAction(QStringLiteral("Run"), this, [this] { logic_.SaveBuildRun(); });
        // Registered only after title_ and log_ exist, because view calls write to both labels and
        // log.
        logic_.SetView(this);
        RefreshProjectView();
        resize(640, 420);
    }
    // Unregisters only while this window is still the view, so a view set later by someone else is
    // not cleared.
    ~TFallbackWindow() override {
        if (logic_.View() == this)
            logic_.SetView(nullptr);
    }

    bool IsShown() const override { return isVisible(); }
    void RefreshProjectView() override {
        const std::string file = objects_.Project().FileName();
        // The caption shows the file name without its folder: "/home/me/Demo.ksp" gives
        // "Demo.ksp". Without a "/", rfind returns npos, and npos + 1 wraps to 0, so the whole
        // name is kept.
        setWindowTitle(file.empty() ? QStringLiteral("Scrivel")
                                    : QStringLiteral("Scrivel - Project ") +
                                          QString::fromStdString(file.substr(file.rfind('/') + 1)));
        title_->setText(
            file.empty() ? QStringLiteral("No project is open.")
                         : QStringLiteral("Project: ") +
                               QString::fromStdString(objects_.Project().Store.ReadString("Project.Title")));
    }
    // When `exists` is false the text is ignored and the log box is emptied, so the log of an
    // earlier run does not stay visible.
    void ShowRunLog(const std::string& text, bool exists) override {
        log_->setPlainText(exists ? QString::fromStdString(text) : QString());
    }
    void Minimize() override { showMinimized(); }
    void Restore() override { showNormal(); }

protected:
    // Saving comes before the event is accepted, while the window and its view registration are
    // still in place. Closing is never refused.
    void closeEvent(QCloseEvent* event) override {
        logic_.SaveAll();
        event->accept();
    }

private:
    TAppObjects& objects_;
    TAppLogic& logic_;
    QLabel* title_;
    QPlainTextEdit* log_;
};

} // namespace

// The window gets no parent, so no Qt parent deletes it; that is left to whoever receives the
// pointer.
QWidget* CreateMainWindow(TAppObjects& objects, TAppLogic& logic) {
    return new TFallbackWindow(objects, logic);
}
