#pragma once
// Scroll-bar wrappers of the code editor: one plain object per direction holds the bar's range,
// page and position the way the editor computes them, clamps them, and mirrors them onto the
// platform scroll bar once the editor's window exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QScrollBar;

// Raised when a scroll bar is given a range whose maximum lies below its minimum.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TScrollBarKind { Horizontal, Vertical };

// Scroll codes handled by HandleScroll (the classic scroll-bar notification codes).
enum TScrollCode : int {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4, // thumb released
    scTrack = 5,    // thumb being dragged
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8,
};

// The values SetProperty sets one at a time.
enum class TScrollBarProperty : int { Min = 0, Max = 1, Position = 2, PageSize = 3 };

class TAdvEditScrollBar {
public:
    // (bar, scroll code, in-out new position)
    using TScrollHandler = std::function<void(TAdvEditScrollBar& bar, int code, std::int32_t& pos)>;

    explicit TAdvEditScrollBar(TScrollBarKind kind);
    ~TAdvEditScrollBar();
    TAdvEditScrollBar(const TAdvEditScrollBar&) = delete;
    TAdvEditScrollBar& operator=(const TAdvEditScrollBar&) = delete;

    TScrollBarKind Kind() const { return kind_; }
    std::int32_t Position() const { return position_; }
    std::int32_t Min() const { return min_; }
    std::int32_t Max() const { return max_; }
    std::int16_t SmallChange() const { return smallChange_; }
    std::int16_t LargeChange() const { return largeChange_; }
    std::int32_t PageSize() const { return pageSize_; }
    void SetSmallChange(std::int16_t v) { smallChange_ = v; }
    void SetLargeChange(std::int16_t v) { largeChange_ = v; }

    // The platform bar this object drives (not owned; the scroll area owns it), or nullptr while
    // the editor's window does not exist or the editor shows no bar in this direction.
    QScrollBar* Window() const { return window_; }
    void SetWindow(QScrollBar* bar);

    TScrollHandler OnScroll;

    // Sets range, page and position together. Raises EInvalidOperation "Scrollbar property out of
    // range" when max < min. The position is clamped to [min, max - LargeChange]. A negative page or
    // position leaves that value as it is.
    void SetParams(std::int32_t min, std::int32_t max, std::int32_t page, std::int32_t position);
    // Sets one value, with the same range check and position clamp as SetParams.
    void SetProperty(TScrollBarProperty which, std::int32_t value);
    void SetPosition(std::int32_t value) { SetProperty(TScrollBarProperty::Position, value); }
    // Follows a scroll code: computes the new position, lets OnScroll change it, stores it.
    void HandleScroll(int code);

private:
    std::int32_t Clamp(std::int32_t pos) const;
    void Apply();
    void OnAction(int action);

    TScrollBarKind kind_;
    std::int32_t position_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    std::int16_t smallChange_ = 1;
    std::int16_t largeChange_ = 1;
    std::int32_t pageSize_ = 1;
    QScrollBar* window_ = nullptr;
    bool applying_ = false;
    struct Connections;
    std::unique_ptr<Connections> conns_; // the signal connections to window_
};
