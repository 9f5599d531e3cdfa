#pragma once
// Animator: named triggers, each playing a small clip of tweens on the node or its children.
//
// JSON (a component of a screen template):
//
//   {
//     "type": "Animator",
//     "triggers": {
//       "Activation": [
//         {"tween": "scale", "to": [1.2, 1.2], "duration": 0.3, "ease": "OutBack"},
//         {"tween": "fade", "to": 0, "duration": 0.2, "at": 0.3}
//       ],
//       "Stop": [{"tween": "scale", "to": 1, "duration": 0.1}]
//     },
//     "loop": {"Activation": -1},          optional: cycles per clip, -1 endless (default 1)
//     "loopType": {"Activation": "Yoyo"}   optional: "Restart" (default) or "Yoyo"
//   }
//
// A clip is a list of steps, in order. A step starts when everything before it has ended (the end of the clip
// so far), or, with "at", at that time from the clip's start. Step fields:
//   "tween"     scale | move | rotate | fade | color | fill | size | wait
//   "to"        scale: number or [x, y]; move: [x, y] anchored position, px; rotate: degrees; fade: alpha
//   0..1;
//               color: [r, g, b] or [r, g, b, a], 0..1; fill: fill amount 0..1; size: [w, h] size delta, px;
//               wait: none (a pause of "duration" in the append order)
//   "from"      optional, same shape as "to": the value the step starts from, set when the step starts
//   "duration"  seconds, default 0
//   "ease"      ease name ("Linear", "InQuad", "OutQuad", "InOutQuad", ... "InOutBounce"), default "Linear"
//   "relative"  optional bool: "to" is an offset from the start value (not for color)
//   "target"    optional child path from the animator's node, "a/b" or "name#k"; default the node itself
// fade acts on the target's CanvasGroup if it has one, else on its Image or Text; color and fill on its
// Image (color also on a Text). A step whose target or component is missing keeps its time and does nothing.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace eng {

class Animator : public Component {
 public:
  enum class StepKind { Scale, Move, Rotate, Fade, Color, Fill, Size, Wait };
  struct Step {
    StepKind kind = StepKind::Wait;
    std::vector<float> to, from;  // from empty: start from the current value
    float duration = 0;
    float at = -1;  // < 0: appended
    EaseType ease = EaseType::Linear;
    bool relative = false;
    std::string target;
  };
  struct Clip {
    std::vector<Step> steps;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
  };

  // Never throws: a step that does not fit the format above is logged (naming its trigger and index)
  // and skipped, a bad field is logged and keeps its default, a count for a missing trigger is ignored.
  static std::unique_ptr<Component> FromJson(const nlohmann::json& j);
  static Clip ParseClip(const nlohmann::json& steps, const std::string& name = "");

  void AddClip(const std::string& name, Clip clip) { clips_[name] = std::move(clip); }
  bool HasTrigger(const std::string& name) const { return clips_.count(name) > 0; }
  const std::map<std::string, Clip>& clips() const { return clips_; }

  // Stops the running clip where it is and plays this one. Unknown names change nothing.
  void SetTrigger(const std::string& name);
  // Triggers act at once, so none is ever pending: kept for callers that clear one before setting another.
  void ResetTrigger(const std::string& name) {}
  void Stop();  // the running clip stops where it is
  // The clip playing or last played; empty before the first trigger.
  const std::string& CurrentClip() const { return current_; }
  bool IsPlaying() const { return seq_.IsActive(); }
  TweenHandle playing() const { return seq_; }

  std::unique_ptr<Component> Clone() const override;
  void OnDestroy() override { Stop(); }

 private:
  std::map<std::string, Clip> clips_;
  std::string current_;
  SequenceHandle seq_;
};

}  // namespace eng
