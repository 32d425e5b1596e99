#pragma once
// The events of a running program's window that are not a control's: `onClose`, raised when the user
// (or message 16) closes the window, whose handler can keep the window open; and timers that a script
// starts and stops, each raising `onTimer` for its handler after every interval (or once). Both run
// their PHP text through the window's code runner, from the message loop like a click.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "shared/controls/KSCtl.h"

class TKSWindowEvents : public QObject {
    Q_OBJECT
public:
    // The events of `window` (a Qt child of it, so it goes with the window); made on first use.
    static TKSWindowEvents& Of(QWidget* window);
    // The window's events when they were made; nullptr otherwise.
    static TKSWindowEvents* Find(const QWidget* window);

    void SetCodeRunner(TCodeRunner runner) { runner_ = std::move(runner); }

    // The handler of `onClose`; empty: the window closes without an event.
    void SetOnClose(std::string handler) { onClose_ = std::move(handler); }
    const std::string& OnClose() const { return onClose_; }
    // Called while the onClose handler runs: the window stays open. False outside a close.
    bool KeepOpen();
    bool Closing() const { return closing_; }

    // The most timers one window may run at a time.
    static constexpr std::size_t kMaxTimers = 1000;
    // Starts a timer that raises onTimer for `handler` every `ms` milliseconds (once only when `once`);
    // its number (from 1, never reused). 0 when `ms` is below 1 or above a day, the handler is empty or
    // the window already runs kMaxTimers timers.
    int StartTimer(const std::string& handler, std::int64_t ms, bool once);
    // Stops it; false when no such timer runs (a one-shot timer that fired has ended).
    bool StopTimer(int id);
    // The numbers of the timers that run, in ascending order.
    std::vector<int> Timers() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TKSWindowEvents(QWidget* window);
    void Fire(int id);

    QWidget* window_;
    TCodeRunner runner_;
    std::string onClose_;
    bool closing_ = false;
    bool keepOpen_ = false;
    int nextTimer_ = 1;
    struct TTimer {
        std::unique_ptr<QTimer> Timer;
        std::string Handler;
        bool Once = false;
    };
    std::map<int, TTimer> timers_;
};
