// The board as others read it: whether it is stuck, and the driver's {"cmd":"state","of":"merge"}.
#include <algorithm>

#include "foundation/UserData.h"
#include "merge/board/Chessboard.h"

// Tells whether play is out of moves and builds the JSON snapshot for the driver. Stuck is true
// when each container is Full, Close or a Disposable one in WaitOpen; one Normal or Active
// container, a base one waiting to open, or a cover still sliding makes it false. A busy board, a
// shown mask or an empty list also gives false, the last because all_of over nothing would be
// true. DriverState reads the same list, then hands the result to the window.
bool Chessboard::Stuck() const {
  if (IsBusy() || MaskShown() || listContainerPiece.empty()) return false;
  return std::all_of(listContainerPiece.begin(), listContainerPiece.end(), [](const ContainerPieces* c) {
    if (c->CoverMoving()) return false;
    switch (c->GetStatusEnum()) {
      case ContainerStatusEnum::Full:
      case ContainerStatusEnum::Close:
        return true;
      case ContainerStatusEnum::WaitOpen:
        // A base container opens for a tap; an extra one only for an ad.
        return c->TypeEnum == ContainerTypeEnum::Disposable;
      case ContainerStatusEnum::Normal:
      case ContainerStatusEnum::Active:
        return false;
    }
    return false;
  });
}

nlohmann::ordered_json Chessboard::DriverState() const {
  using Json = nlohmann::ordered_json;
  auto stored = UserData::GameClassicData();
  Json s;
  s["ok"] = true;
  // What only the window knows it writes over these in FillMergeState; until then they come from the
  // board's targets and the stored record.
  s["startTarget"] = fromTargetScore_;
  s["endTarget"] = endTargetScore_;
  s["currentTarget"] = stored ? stored->CurrentTarget : fromTargetScore_;
  s["score"] = stored ? stored->Score : 0;
  s["batterCount"] = window ? window->BatterCount() : 0;
  s["stepCount"] = window ? window->StepCount() : 0;
  s["beginnerGuideIndex"] = window ? window->BeginnerGuideIndex() : -1;
  s["isgameover"] = false;
  s["mask"] = MaskShown();
  s["hintType"] = 0;
  const auto anyWith = [this](ContainerStatusEnum status) {
    return std::any_of(listContainerPiece.begin(), listContainerPiece.end(),
                       [status](const ContainerPieces* c) { return c->GetStatusEnum() == status; });
  };
  s["send"] = anyWith(ContainerStatusEnum::Normal);
  // An Active container counts only while no group is selected.
  s["compose"] = anyWith(ContainerStatusEnum::Active) && !currentSelectedGroup;
  s["organize"] = false;
  if (currentSelectedGroup && currentSelectedContainer) {
    const auto& list = currentSelectedContainer->ListGroup();
    const auto at = std::find(list.begin(), list.end(), currentSelectedGroup);
    Json sel;
    sel["container"] = currentSelectedContainer->index;
    // Counted from the bottom, so the third group gives 2; null when the selected group is not in
    // the container's list.
    sel["group"] = at == list.end() ? Json(nullptr) : Json(at - list.begin());
    s["selected"] = sel;
  } else {
    s["selected"] = nullptr;
  }
  Json containers = Json::array();
  for (const ContainerPieces* c : listContainerPiece) {
    Json cj;
    cj["index"] = c->index;
    cj["type"] = ContainerTypeName(c->TypeEnum);
    cj["status"] = ContainerStatusName(c->GetStatusEnum());
    Json groups = Json::array();
    for (const ContainerPiecesGroup* g : c->ListGroup()) {
      // A container holding just its placeholder therefore reports an empty groups array.
      if (g->IsPlaceholder()) continue;
      Json gj;
      gj["value"] = g->groupIndex;
      gj["count"] = g->pieces.size();
      gj["hidden"] = g->StatusEnum() == GroupStatusEnum::Hide;
      groups.push_back(gj);
    }
    cj["groups"] = groups;
    containers.push_back(cj);
  }
  s["containers"] = containers;
  // Has to come last: assigning to an existing key of an ordered_json keeps its place, while a new
  // key goes to the end.
  if (window) window->FillMergeState(s);
  return s;
}
