#include "merge/board/GameEvents.h"

GameEvents& GameEvents::Instance() {
  // A function-local static is made once, under the runtime's own lock, and lives for the run.
  static GameEvents instance;
  return instance;
}
