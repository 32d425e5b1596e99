// Arranging designed controls by their bounds, and the drag grid.

#include "designer/DsgnArrange.h"

#include <algorithm>
#include <numeric>

namespace dsgn {

namespace {

// Spreads the controls along one axis: `pos` and `size` pick the coordinate and the extent.
void Space(std::vector<TBounds>& out, int TBounds::*pos, int TBounds::*size) {
    const std::size_t n = out.size();
    if (n < 3)
        return;
    // Indexes are sorted instead of the bounds, because the result must keep the caller's order.
    // Controls at the same position keep their order among themselves.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return out[a].*pos < out[b].*pos; });
    const TBounds& first = out[order.front()];
    const TBounds& last = out[order.back()];
    long long extents = 0;
    for (const TBounds& b : out)
        extents += b.*size;
    // The space left between the first start and the last end once the extents are taken out;
    // negative when the controls overlap. Starts 0, 15 and 53 with width 10 give 63 - 30 = 33.
    const long long room = static_cast<long long>(last.*pos) + last.*size - first.*pos - extents;
    const long long gaps = static_cast<long long>(n) - 1;
    long long at = static_cast<long long>(first.*pos) + first.*size;
    // The remainder of the division goes to the first gaps, one pixel each, so the last stays put.
    const long long gap = room >= 0 ? room / gaps : -((-room + gaps - 1) / gaps);
    // Rounding the gap down, for negative room too, keeps this between 0 and gaps - 1. Room 33
    // over two gaps gives 16 and 1 extra, so the middle control lands at 10 + 17 = 27. Room -3
    // gives -2 and 1 extra.
    long long extra = room - gap * gaps;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        at += gap + (extra > 0 ? 1 : 0);
        if (extra > 0)
            --extra;
        TBounds& b = out[order[i]];
        b.*pos = static_cast<int>(at);
        at += b.*size;
    }
}

} // namespace

std::vector<TBounds> Arrange(TArrange op, const std::vector<TBounds>& bounds, std::size_t reference) {
    std::vector<TBounds> out = bounds;
    if (reference >= out.size() || out.size() < 2)
        return out;
    const TBounds ref = out[reference];
    for (TBounds& b : out) {
        switch (op) {
        case TArrange::AlignLefts:
            b.X = ref.X;
            break;
        case TArrange::AlignRights:
            b.X = ref.X + ref.W - b.W;
            break;
        case TArrange::AlignTops:
            b.Y = ref.Y;
            break;
        case TArrange::AlignBottoms:
            b.Y = ref.Y + ref.H - b.H;
            break;
        case TArrange::AlignCentresH:
            // Each half is rounded down: a reference at 10 with width 25 puts a control of width
            // 10 at 10 + 12 - 5 = 17.
            b.X = ref.X + ref.W / 2 - b.W / 2;
            break;
        case TArrange::AlignCentresV:
            b.Y = ref.Y + ref.H / 2 - b.H / 2;
            break;
        case TArrange::SameWidth:
            b.W = ref.W;
            break;
        case TArrange::SameHeight:
            b.H = ref.H;
            break;
        case TArrange::SameSize:
            b.W = ref.W;
            b.H = ref.H;
            break;
        // Spacing depends on all the bounds together, so it is done once after the loop.
        case TArrange::SpaceAcross:
        case TArrange::SpaceDown:
            break;
        }
    }
    if (op == TArrange::SpaceAcross)
        Space(out, &TBounds::X, &TBounds::W);
    else if (op == TArrange::SpaceDown)
        Space(out, &TBounds::Y, &TBounds::H);
    return out;
}

int SnapToGrid(int value, int step) {
    // Also keeps a step of zero away from the division.
    if (step <= 1)
        return value;
    // Floor division, so that -3 snaps like 5 does one grid step lower.
    const long long v = value;
    long long q = (v + step / 2) / step;
    // Division truncates towards zero, so a negative sum with a remainder goes one lower. With
    // step 8, -5 gives -1 / 8 = 0, then -1, hence -8; -4 gives 0.
    if ((v + step / 2) % step != 0 && v + step / 2 < 0)
        --q;
    return static_cast<int>(q * step);
}

} // namespace dsgn
