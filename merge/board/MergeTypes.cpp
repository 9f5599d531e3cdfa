/*
 * Gives the board's enumerations printable names and checks stored status numbers before they
 * become enum values.
 */
#include "merge/board/MergeTypes.h"

const char* ContainerStatusName(ContainerStatusEnum s) {
  switch (s) {
    case ContainerStatusEnum::Close:
      return "Close";
    case ContainerStatusEnum::Normal:
      return "Normal";
    case ContainerStatusEnum::Full:
      return "Full";
    case ContainerStatusEnum::Active:
      return "Active";
    case ContainerStatusEnum::WaitOpen:
      return "WaitOpen";
  }
  return "Close";
}

const char* ContainerTypeName(ContainerTypeEnum t) {
  return t == ContainerTypeEnum::Disposable ? "Disposable" : "Base";
}

bool ContainerStatusFromInt(int value, ContainerStatusEnum* out) {
  // Relies on the statuses being contiguous from 0 to 4; a new one outside Close to WaitOpen needs
  // these bounds changed. On failure, out is left untouched.
  if (value < static_cast<int>(ContainerStatusEnum::Close) ||
      value > static_cast<int>(ContainerStatusEnum::WaitOpen))
    return false;
  *out = static_cast<ContainerStatusEnum>(value);
  return true;
}
