#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace eng {

class Engine;
class VerticalLayoutGroup;

// Drawing and operating-system events. The SDL presenter implements it; headless runs use none.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Delivers pending OS events (pointer, keys, window) into the engine. False when asked to quit.
  virtual bool PumpEvents(Engine& engine) = 0;
  // Draws the scene if anything changed since the last frame.
  virtual void Present(Node* root) = 0;
  // Sleeps until an OS event arrives or maxSeconds have passed (idle frames).
  virtual void WaitEvents(double maxSeconds) = 0;
  // Draws the scene off-screen into a PNG file.
  virtual bool Screenshot(Node* root, const std::string& file) = 0;
};

// Draws PNG screenshots for headless runs; set by the SDL layer when it is linked.
using ScreenshotFn = std::function<bool(Node* root, const std::string& file)>;
void SetHeadlessScreenshot(ScreenshotFn fn);
bool HeadlessScreenshot(Node* root, const std::string& file);

// The frame loop. One frame, in this order:
//   1. input (delivered before Step by the presenter or the driver),
//   2. asynchronous load completions,
//   3. one-shot timers, then node schedules,
//   4. tweens,
//   5. per-frame components (tree order; a component's Start runs just before its first frame),
//      then onFrame listeners (registration order),
//   6. layout groups (innermost first),
//   7. nodes destroyed during the frame are freed,
//   8. settings written during the frame are committed,
//   9. the date-time source advances; drawing follows outside Step.
class Engine {
 public:
  static Engine& Get();

  // The scene root: the whole canvas of the screen's shape (engine/core/Screen.h), with its own drawing
  // canvas.
  Node* root();
  // Destroys every child of the root (a scene change) except those kept across scenes.
  void ClearScene();
  void KeepAcrossScenes(Node* n);
  bool IsKept(const Node* n) const;

  void Step(float dt);
  // The layout groups' step of a frame alone, for a screen whose shape changed between frames.
  void ApplyLayouts();
  // Gives the screen the shape of a window of w × h pixels with bands of insetTop and insetBottom of
  // its pixels (engine/core/Screen.h), its layout groups placed again, through the driver's "set
  // screen": a recorded session keeps the change, and its replay makes it again at the same frame.
  void ShapeScreen(int w, int h, float insetTop = 0, float insetBottom = 0);
  // Advances the virtual clock in fixed frames of 1/60 s; the last frame may be shorter.
  void Advance(double seconds);
  static constexpr float kFixedDt = 1.f / 60.f;

  double time() const { return time_; }
  long frameCount() const { return frames_; }
  float deltaTime() const { return dt_; }

  Event<float> onFrame;
  // The application pause notice: true when the app goes to the background or quits.
  Event<bool> onApplicationPause;
  void NotifyPause(bool paused);

  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  void ResetQuit() { quit_ = false; }
  int targetFrameRate = 60;

  // Whether something moves (tweens, timers due soon, particles), for idle detection.
  bool Busy() const;
  // Seconds until the next timer is due (infinity when none).
  double NextDue() const;

 private:
  Engine();
  std::unique_ptr<Node> root_;
  std::vector<NodeHandle> kept_;
  std::vector<std::pair<NodeHandle, Component*>> updates_;
  std::vector<VerticalLayoutGroup*> layouts_;
  // A walk of the tree as it stood at Node::structureCounter() `at`.
  template <class T>
  struct Walk {
    std::vector<T> list;
    std::uint64_t at = 0;
  };
  Walk<std::pair<NodeHandle, Component*>> components_;
  Walk<VerticalLayoutGroup*> layoutGroups_;
  bool stepping_ = false, layingOut_ = false;
  double time_ = 0;
  float dt_ = 0;
  long frames_ = 0;
  bool quit_ = false;
};

}  // namespace eng
