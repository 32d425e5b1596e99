#pragma once
// The debug console: a small diagnostic window that mirrors the execution log, stops the running
// script through the script library's $App, runs a test line and runs PHP code typed into it, nested in
// whatever the script is doing. It stays hidden; SCRIVEL_DEBUG_CONSOLE=1 in the environment shows it
// when the script starts. While hidden it keeps its state; the window itself is made when first shown
// or asked for.

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace runtime {

class TPHPCore;

class TDbgForm final : public QWidget {
    Q_OBJECT
public:
    // `run` executes a complete PHP text under the script name "DebugWindow".
    explicit TDbgForm(std::function<void(const std::string&)> run, QWidget* parent = nullptr);

    // Replaces the shown text and scrolls to its end.
    void AddLog(const std::string& text);
    // Adds one recorded line (its CR LF dropped) below the shown text and scrolls to the end.
    void AppendLog(const std::string& line);
    // Runs "<?php " + code + " ?>".
    void RunCode(const std::string& code);
    void SetRunning(bool running);

    QPlainTextEdit* mmLog = nullptr;
    QPlainTextEdit* mmExec = nullptr;
    QPushButton* bbTerminate = nullptr;
    QPushButton* bbTest = nullptr;
    QPushButton* bbExec = nullptr;

    void bbTerminateClick();
    void bbTestClick();
    void bbExecClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(const std::string&)> run_;
};

// The console's state for one run: the log, whether the script runs, the engine version; owns the form
// once it exists.
class TDebugConsole {
public:
    // `run` as for TDbgForm; `version` gives the engine's version once the engine runs; `logText` the
    // lines recorded so far (read from the log file when the form is made: the console keeps no copy).
    TDebugConsole(std::function<void(const std::string&)> run, std::function<std::string()> version,
                  std::function<std::string()> logText = {});
    ~TDebugConsole();
    TDebugConsole(const TDebugConsole&) = delete;
    TDebugConsole& operator=(const TDebugConsole&) = delete;

    // One recorded line, with its CR LF.
    void AddLog(const std::string& line);
    void SetRunning(bool running);
    // The form, made on first use (nullptr when no window can be made in this process).
    TDbgForm* Form();
    // Shows the form in the bottom right corner of the screen.
    void Show();

    bool Running() const { return running_; }

private:
    std::string InitialText() const;

    std::function<void(const std::string&)> run_;
    std::function<std::string()> version_;
    std::function<std::string()> logText_;
    // Whether the form shows recorded lines (rather than the engine's version).
    bool formHasLines_ = false;
    bool running_ = false;
    QPointer<TDbgForm> form_;
};

// Gives `core` a debug console, owned by the core through its log and run callbacks, unless those are
// taken already. With SCRIVEL_DEBUG_CONSOLE=1 the console shows when the script starts. Returns the
// console (nullptr when none was attached).
TDebugConsole* AttachDebugConsole(TPHPCore& core);

} // namespace runtime
