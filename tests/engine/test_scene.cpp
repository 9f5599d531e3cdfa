#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Layout.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/Spin.h"
#include "engine/loop/Engine.h"

using namespace eng;

namespace {
// A failure is reported at these lines, not at the caller's, so look at the values to tell which
// call it was.
void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
}
}  // namespace

TEST(Scene, PathsPickDuplicatesByIndexAndHandlesEmptyOnDestroy) {
  Node root("Root");
  Node* a = root.createChild("a");
  Node* b0 = a->createChild("b");
  Node* b1 = a->createChild("b");
  Node* c = b1->createChild("c");
  // Without an index the first match wins; "#1" is the second, counted from zero among children of
  // the same name. A search starts below the node it is called on, so "Root" appears in path() but
  // not in the keys given to find.
  EXPECT_EQ(root.find("a/b"), b0);
  EXPECT_EQ(root.find("a/b#1/c"), c);
  EXPECT_EQ(root.find("a/b#2"), nullptr);
  EXPECT_EQ(root.find("a/missing/c"), nullptr);
  EXPECT_EQ(c->path(), "Root/a/b#1/c");

  NodeHandle hb1 = b1->handle(), hc = c->handle();
  Node::Destroy(b1);
  // Gone from the tree and from lookups at once; memory freed at the end of the frame.
  EXPECT_FALSE(hb1);
  // c was never destroyed by name: its handle empties because its parent b1 was.
  EXPECT_FALSE(hc);
  EXPECT_EQ(a->childCount(), 1u);
  EXPECT_EQ(root.find("a/b#1"), nullptr);
  Node::FlushDestroyed();
  EXPECT_EQ(hc.get(), nullptr);
}

TEST(Scene, ActiveInHierarchyFollowsAncestors) {
  Node root("Root");
  Node* a = root.createChild("a");
  Node* b = a->createChild("b");
  a->setActive(false);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(b->activeInHierarchy());
  a->setActive(true);
  EXPECT_TRUE(b->activeInHierarchy());
}

TEST(Scene, SiblingOrderAndReparentingKeepWorldPosition) {
  Node root("Root");
  root.rt.sizeDelta = {1080, 1920};
  Node* a = root.createChild("a");
  Node* b = root.createChild("b");
  Node* x = a->createChild("x");
  a->rt.anchoredPosition = {100, 50};
  a->rt.scale = {2, 2};
  x->rt.anchoredPosition = {10, 10};
  Vec2 before = x->canvasPosition();
  x->setParent(b, true);
  ExpectNear(x->canvasPosition(), before);
  // Under a the factor 2 came from the parent. b adds no scale, so x has to carry it itself to
  // look the same.
  ExpectNear(x->rt.scale, {2, 2});
  b->setAsFirstSibling();
  EXPECT_EQ(root.child(0), b);
  a->setSiblingIndex(0);
  EXPECT_EQ(root.child(0), a);
}

TEST(Scene, RectLayoutAnchorsPivotOffsetsAndWorldUnits) {
  Node root("Root");
  root.rt.sizeDelta = {1080, 1920};
  Node* panel = root.createChild("panel");
  // Stretched with edge offsets: 40 px in from the left, 60 px in from the right.
  panel->rt.anchorMin = {0, 0};
  panel->rt.anchorMax = {1, 1};
  panel->setOffsetMin({40, 0});
  panel->setOffsetMax({-60, 0});
  // Width is 1080 - 40 - 60 = 980. The unequal insets move the centre by (40 - 60) / 2 = -10.
  ExpectNear(panel->size(), {980, 1920});
  ExpectNear(panel->canvasPosition(), {-10, 0});

  // Top-left anchored box with a top-left pivot.
  Node* box = root.createChild("box");
  box->rt.anchorMin = box->rt.anchorMax = {0, 1};
  box->rt.pivot = {0, 1};
  box->rt.sizeDelta = {200, 100};
  // Anchor and pivot are both the top-left corner, so this is the distance from the root's corner
  // to the box's. Canvas y points up, so -30 means 30 px down.
  box->rt.anchoredPosition = {20, -30};
  Vec2 c[4];
  box->canvasCorners(c);
  ExpectNear(CanvasToScreenTopLeft(c[1]), {20, 30});  // top-left corner in driver pixels
  // Corner 3 is the bottom right: 20 + 200 and 30 + 100.
  ExpectNear(CanvasToScreenTopLeft(c[3]), {220, 130});

  // 1 world unit = 192 px, origin at the centre, y up.
  box->setWorldPosition({1, -2, 0});
  // The pivot is what lands on the world position, here the box's top-left corner: 1 * 192 and -2
  // * 192.
  ExpectNear(box->canvasPosition(), {192, -384});
  EXPECT_NEAR(box->worldPosition().x, 1.f, 1e-4f);
}

TEST(Scene, VerticalLayoutStacksActiveChildrenAndSkipsIgnored) {
  Node root("Root");
  root.rt.sizeDelta = {1080, 1920};
  Node* list = root.createChild("list");
  list->rt.sizeDelta = {400, 10};
  list->rt.pivot = {0.5f, 1.f};
  auto* v = list->add<VerticalLayoutGroup>();
  v->spacing = 10;
  v->padding = {0, 0, 20, 5};
  v->fitHeight = true;
  Node* r0 = list->createChild("r0");
  Node* hidden = list->createChild("hidden");
  Node* floating = list->createChild("floating");
  Node* r1 = list->createChild("r1");
  // All four get the same size, so counting the hidden or the floating one by mistake would add
  // 110 to the height checked below.
  for (Node* n : {r0, hidden, floating, r1}) n->rt.sizeDelta = {300, 100};
  hidden->setActive(false);
  floating->add<LayoutElement>()->ignoreLayout = true;
  floating->rt.anchoredPosition = {77, 77};
  // Must be read before Apply, which changes the list's height from 10.
  Vec2 topBefore = list->canvasPosition();
  v->Apply();

  // 20 top + 100 + 10 + 100 + 5 bottom.
  EXPECT_NEAR(list->size().y, 235.f, 1e-3f);
  ExpectNear(list->canvasPosition(), topBefore);  // pivot at the top: the top edge stays
  Rect b0 = r0->canvasBounds(), b1 = r1->canvasBounds();
  // With y up, yMax is a rect's top edge and y its bottom: r0 starts 20 under the list's top, r1
  // starts 10 under r0's bottom.
  EXPECT_NEAR(b0.yMax(), topBefore.y - 20, 1e-3f);
  EXPECT_NEAR(b1.yMax(), b0.y - 10, 1e-3f);
  ExpectNear(floating->rt.anchoredPosition, {77, 77});
}

TEST(Scene, ClearSceneKeepsObjectsMarkedAcrossScenes) {
  Engine& e = Engine::Get();
  Node* kept = e.root()->createChild("Manager");
  Node* gone = e.root()->createChild("Screen");
  NodeHandle hk = kept->handle(), hg = gone->handle();
  e.KeepAcrossScenes(kept);
  e.ClearScene();
  EXPECT_TRUE(hk);
  EXPECT_FALSE(hg);
  // ClearScene spared this node, so it would stay under the shared root for later tests if it were
  // not destroyed here.
  Node::Destroy(kept);
  Node::FlushDestroyed();
}

TEST(Scene, LoopStaysBusyOnlyWhileSomethingAnimates) {
  struct Manager : Component {
    int steps = 0;
    void Update(float) override { ++steps; }
    bool WantsUpdate() const override { return true; }
  };
  Engine& e = Engine::Get();
  Node* holder = e.root()->createChild("holder");
  auto* m = holder->add<Manager>();
  e.Step(Engine::kFixedDt);
  EXPECT_EQ(m->steps, 1);
  EXPECT_FALSE(e.Busy());  // stepping every frame is not the same as changing the picture
  Node* spinner = holder->createChild("spinner");
  auto* spin = spinner->add<Spin>();
  EXPECT_TRUE(e.Busy());
  spin->enabled = false;
  EXPECT_FALSE(e.Busy());
  // Enabled again first, so that the inactive node is the one thing left to keep the spinner
  // quiet. It stays inactive, and the next busy result comes from the particle effect.
  spin->enabled = true;
  spinner->setActive(false);
  EXPECT_FALSE(e.Busy());
  auto* fx = holder->add<ParticleEffect>();
  fx->burst = 3;
  fx->duration = 0.1f;
  fx->Play();
  EXPECT_TRUE(e.Busy());
  e.Advance(2.0);  // the burst has lived out its lifetime
  EXPECT_FALSE(e.Busy());
  Node::Destroy(holder);
  Node::FlushDestroyed();
}

TEST(Scene, ListenersWithAGoneOwnerAreDroppedAndNeverCalled) {
  Node root("Root");
  Node* owner = root.createChild("owner");
  auto token = std::make_unique<LifeToken>();
  Event<int> e;
  std::vector<std::string> calls;
  e.Add([&](int v) { calls.push_back("free" + std::to_string(v)); });
  e.Add([&](int v) { calls.push_back("node" + std::to_string(v)); }, owner);
  // The first listener to run ends the next one's owner: it must not be called in the same pass.
  e.Add([&](int v) {
    calls.push_back("killer" + std::to_string(v));
    token.reset();
  });
  e.Add([&](int v) { calls.push_back("token" + std::to_string(v)); }, *token);
  EXPECT_EQ(e.size(), 4u);
  e.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"free1", "node1", "killer1"}));
  Node::Destroy(owner);
  // The size drops from 4 to 2 without another Invoke: listeners whose owner is gone are not
  // counted, whether a token or a node owned them.
  EXPECT_EQ(e.size(), 2u);
  calls.clear();
  // The killer runs again with the token already empty; resetting an empty unique_ptr does
  // nothing.
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"free2", "killer2"}));
  EXPECT_EQ(e.Add([](int) {}, static_cast<Node*>(nullptr)), 0);
  Node::FlushDestroyed();
}

// Listeners changing the list while it is called, the event itself raised again from a listener
// included: each pass calls those present when it began, in order, and nothing more.
TEST(Scene, ListenersChangingTheListDuringAnInvokeSeeThePassAsItBegan) {
  Event<int> e;
  std::vector<std::string> calls;
  int self = 0, late = 0;
  self = e.Add([&](int v) {
    calls.push_back("self" + std::to_string(v));
    e.Remove(self);
    // Enough new listeners to move the list while this function runs.
    for (int i = 0; i < 64; ++i)
      late = e.Add([&calls, i](int w) {
        if (i == 0) calls.push_back("late" + std::to_string(w));
      });
  });
  int second = 0;
  second = e.Add([&](int v) {
    calls.push_back("second" + std::to_string(v));
    if (v == 1) e.Invoke(10);  // raised again from inside: second is still there, self is gone
  });
  e.Add([&](int v) {
    calls.push_back("third" + std::to_string(v));
    e.Remove(second);
  });
  e.Invoke(1);
  // The inner pass began after self left and the late ones came; the outer one still calls third,
  // present when it began, although the inner pass removed what third removes.
  EXPECT_EQ(calls, (std::vector<std::string>{"self1", "second1", "second10", "third10", "late10", "third1"}));
  EXPECT_EQ(e.size(), 65u);
  calls.clear();
  e.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"third2", "late2"}));
  e.Remove(late);
  EXPECT_EQ(e.size(), 64u);
}

namespace {
// Writes each call with its frame number, so order and timing can be compared as text. log must be
// set before the first Step, because both methods dereference it unchecked.
struct Starter : Component {
  std::vector<std::string>* log = nullptr;
  bool updates = true;
  void Start() override { log->push_back("start@" + std::to_string(Engine::Get().frameCount())); }
  void Update(float) override { log->push_back("update@" + std::to_string(Engine::Get().frameCount())); }
  bool WantsUpdate() const override { return updates; }
};
}  // namespace

namespace {
// Writes its name into the frame's line each update.
struct Named : Component {
  std::string* line = nullptr;
  std::string name;
  bool WantsUpdate() const override { return true; }
  void Update(float) override { *line += name; }
};
}  // namespace

// The frame step keeps its walk of the tree between frames: every change of the tree shows in the
// next frame's updates, in tree order.
TEST(Scene, EachFrameUpdatesTheTreeAsItStandsThen) {
  Engine& engine = Engine::Get();
  Node* top = engine.root()->createChild("top");
  std::string line;
  auto add = [&line](Node* n, std::string name) {
    auto* c = n->add<Named>();
    c->line = &line;
    c->name = std::move(name);
    return c;
  };
  Node* a = top->createChild("a");
  Node* b = top->createChild("b");
  add(a, "a");
  Named* bc = add(b, "b");
  struct Change {
    const char* what;
    std::function<void()> change;
    const char* frame;
  };
  Node* c = nullptr;
  const Change changes[] = {
      {"as made", [] {}, "ab"},
      {"b moved first", [&] { b->setSiblingIndex(0); }, "ba"},
      {"a switched off", [&] { a->setActive(false); }, "b"},
      {"a on again", [&] { a->setActive(true); }, "ba"},
      {"a second component on a", [&] { add(a, "A"); }, "baA"},
      {"b's component disabled", [&] { bc->enabled = false; }, "aA"},
      {"and enabled again", [&] { bc->enabled = true; }, "baA"},
      {"a node added under b",
       [&] {
         c = b->createChild("c");
         add(c, "c");
       },
       "bcaA"},
      {"b's component removed", [&] { b->removeComponent(bc); }, "caA"},
      {"c destroyed", [&] { Node::Destroy(c); }, "aA"},
      {"a moved under a new parent", [&] { a->setParent(top->createChild("d")); }, "aA"},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    ch.change();
    line.clear();
    engine.Step(Engine::kFixedDt);
    EXPECT_EQ(line, ch.frame);
  }
  Node::Destroy(top);
  engine.Step(Engine::kFixedDt);
}

TEST(Scene, StartRunsOnceBeforeTheFirstFrameAndWaitsForAnActiveNode) {
  Engine& engine = Engine::Get();
  std::vector<std::string> log, still;
  Node* a = engine.root()->createChild("a");
  auto* s = a->add<Starter>();
  s->log = &log;
  Node* hidden = engine.root()->createChild("hidden");
  hidden->setActive(false);
  auto* q = hidden->add<Starter>();
  q->log = &still;
  // With updates off, Start is the one call that can write to still, which also shows that a
  // component not wanting updates is started.
  q->updates = false;
  // Read before stepping, since earlier tests may have advanced the shared engine. If f is 10, the
  // log reads start@11, update@11, update@12.
  const long f = engine.frameCount();
  engine.Step(Engine::kFixedDt);
  engine.Step(Engine::kFixedDt);
  EXPECT_EQ(log,
            (std::vector<std::string>{"start@" + std::to_string(f + 1), "update@" + std::to_string(f + 1),
                                      "update@" + std::to_string(f + 2)}));
  EXPECT_TRUE(still.empty());
  hidden->setActive(true);
  engine.Step(Engine::kFixedDt);
  engine.Step(Engine::kFixedDt);
  EXPECT_EQ(still, (std::vector<std::string>{"start@" + std::to_string(f + 3)}));
  // A clone is a new component, started on its own.
  auto copy = std::make_unique<Starter>(*s);
  // s has already started, so the copy must not take over that state.
  EXPECT_FALSE(copy->started());
  Node::Destroy(a);
  Node::Destroy(hidden);
  // A full step reaches the end of a frame, where the destroyed nodes are freed. Their components
  // point at the local logs, so they have to be out of the engine before this function returns.
  engine.Step(Engine::kFixedDt);
}
