#pragma once
// The check of the code editor's text while the user types: a short pause after the last change, the
// text goes to the loader's lint mode (a child process reading it from its standard input), and its
// answer comes back through the event loop; the GUI thread never waits for it. A check whose text has
// changed since it started is dropped (ended, its answer never told).

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QTimer>

class QProcess;

class TLiveLint : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 600;
    static constexpr int kTimeoutMs = 10000;

    explicit TLiveLint(QObject* parent = nullptr);
    ~TLiveLint() override;

    // The loader program; empty: no checks.
    void SetProgram(std::string program) { program_ = std::move(program); }
    void SetDelay(int ms) { timer_.setInterval(ms); }
    // The text to check, asked for when the check starts (UTF-8).
    std::function<std::string()> Text;
    // The answer for the text as it was last changed: the error's line (0-based) and message, or -1
    // and an empty message when the text compiles.
    std::function<void(int line, const std::string& message)> OnResult;

    // The text changed: a check starts after the pause (a check under way is dropped).
    void TextChanged();
    // No check pending or running any more (no file, or another file).
    void Stop();
    // True while a child process checks.
    bool Checking() const { return process_ != nullptr; }

private:
    void Start();
    void Finished();
    void DropProcess();

    std::string program_;
    QTimer timer_;
    QTimer deadline_;
    std::unique_ptr<QProcess> process_;
};
