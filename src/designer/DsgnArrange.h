#pragma once
// Arranging several designed controls: aligning their edges or centres to the main selected control,
// giving them its width and height, spacing them evenly, and the 8-pixel grid that dragged controls
// snap to. Works on bounds only; the designer writes the results into the description.

#include <cstddef>
#include <string>
#include <vector>

#include "designer/DsgnRules.h"

namespace dsgn {

enum class TArrange {
    AlignLefts,
    AlignRights,
    AlignTops,
    AlignBottoms,
    AlignCentresH, // the horizontal centres on one vertical line
    AlignCentresV, // the vertical centres on one horizontal line
    SameWidth,
    SameHeight,
    SameSize,
    SpaceAcross, // equal gaps from left to right; the leftmost and the rightmost stay
    SpaceDown,   // equal gaps from top to bottom; the topmost and the bottommost stay
};

// The bounds `bounds` take after `op`, in the same order; `reference` (an index into `bounds`) is the
// control the others align to and take the size of. Out-of-range references and single controls give
// the bounds back unchanged (spacing needs three controls to change anything).
std::vector<TBounds> Arrange(TArrange op, const std::vector<TBounds>& bounds, std::size_t reference);

// The grid dragged controls snap to.
inline constexpr int kGridStep = 8;
// The grid line nearest to `value` (halves go up); negative values too.
int SnapToGrid(int value, int step = kGridStep);

} // namespace dsgn
