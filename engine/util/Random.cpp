/*
 * Holds the one generator, built on the first Shared() call.
 */
#include "engine/util/Random.h"

namespace eng {
Random& Random::Shared() {
  static Random r;
  return r;
}
}  // namespace eng
