/*
 * Turns one scroll request into the slider's next value and clamps it into the given range.
 */
#include "ui/slider_step.h"

namespace tessary {

int scrolledValue(ScrollRequest request, int current, int thumb, int minimum, int maximum) {
  int value = current;
  switch (request) {
    case ScrollRequest::lineLeft:
    case ScrollRequest::pageLeft: value = current - 1; break;
    case ScrollRequest::lineRight:
    case ScrollRequest::pageRight: value = current + 1; break;
    case ScrollRequest::thumbPosition:
    case ScrollRequest::thumbTrack: value = thumb; break;
    case ScrollRequest::other: break;
  }
  // The clamp also covers the thumb, so a thumb at 250 on a 50 ... 200 bar gives 200.
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

}  // namespace tessary
