// How a horizontal scroll request moves a slider of the dialogs.
#pragma once

namespace tessary {

enum class ScrollRequest { lineLeft, lineRight, pageLeft, pageRight, thumbPosition, thumbTrack, other };

// The value after `request`: one step left or right for a line or a page,
// the thumb's position while it is dragged or dropped, unchanged for any
// other request; always clamped into minimum ... maximum.
int scrolledValue(ScrollRequest request, int current, int thumb, int minimum, int maximum);

}  // namespace tessary
