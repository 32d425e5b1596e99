#include "shared/controls/KSWndEvents.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "shared/controls/KSEvents.h"

namespace {

const char* const kEventsName = "ksWindowEvents";
constexpr std::int64_t kMaxIntervalMs = 24LL * 3600 * 1000;

} // namespace

TKSWindowEvents::TKSWindowEvents(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kEventsName);
    window->installEventFilter(this);
}

TKSWindowEvents& TKSWindowEvents::Of(QWidget* window) {
    if (TKSWindowEvents* events = Find(window))
        return *events;
    return *new TKSWindowEvents(window);
}

TKSWindowEvents* TKSWindowEvents::Find(const QWidget* window) {
    return window ? window->findChild<TKSWindowEvents*>(kEventsName, Qt::FindDirectChildrenOnly) : nullptr;
}

bool TKSWindowEvents::KeepOpen() {
    if (!closing_)
        return false;
    keepOpen_ = true;
    return true;
}

bool TKSWindowEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (onClose_.empty() || !runner_ || ks::IsDesignMode(window_))
        return false;
    if (closing_) {
        // Closed again while the handler still decides (it waits in a message box): the first close
        // decides for both.
        event->ignore();
        return true;
    }
    closing_ = true;
    keepOpen_ = false;
    const TCodeRunner runner = runner_;
    const QPointer<TKSWindowEvents> self(this);
    runner(WndEventCode(onClose_, "onClose"));
    if (!self)
        return true; // the window went while its handler ran
    closing_ = false;
    if (keepOpen_) {
        keepOpen_ = false;
        event->ignore();
        return true;
    }
    return false;
}

int TKSWindowEvents::StartTimer(const std::string& handler, std::int64_t ms, bool once) {
    if (handler.empty() || ms < 1 || ms > kMaxIntervalMs || timers_.size() >= kMaxTimers)
        return 0;
    const int id = nextTimer_++;
    TTimer& t = timers_[id];
    t.Timer = std::make_unique<QTimer>();
    t.Handler = handler;
    t.Once = once;
    t.Timer->setInterval(static_cast<int>(ms));
    t.Timer->setSingleShot(once);
    connect(t.Timer.get(), &QTimer::timeout, this, [this, id] { Fire(id); });
    t.Timer->start();
    return id;
}

bool TKSWindowEvents::StopTimer(int id) {
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    // A timer may be stopped by its own handler: it goes once the handler has returned.
    it->second.Timer->stop();
    it->second.Timer.release()->deleteLater();
    timers_.erase(it);
    return true;
}

std::vector<int> TKSWindowEvents::Timers() const {
    std::vector<int> ids;
    for (const auto& [id, timer] : timers_)
        ids.push_back(id);
    return ids;
}

void TKSWindowEvents::Fire(int id) {
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    const std::string handler = it->second.Handler;
    // A one-shot timer has ended when its handler runs: it can neither be stopped nor fire again.
    if (it->second.Once)
        StopTimer(id);
    if (!runner_ || ks::IsDesignMode(window_))
        return;
    const TCodeRunner runner = runner_;
    runner(WndEventCode(handler, "onTimer", id));
}
