/*
 * Holds one flag for the whole process, off until set, in a function-local static.
 */
#include "engine/core/Motion.h"

namespace eng {

namespace {
bool& reducedMotion() {
  static bool reduced = false;
  return reduced;
}
}  // namespace

bool Motion::Reduced() { return reducedMotion(); }
void Motion::SetReduced(bool reduced) { reducedMotion() = reduced; }

}  // namespace eng
