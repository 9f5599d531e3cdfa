// The scroll view on the virtual clock, driven as a player would through the driver's drag and tap
// commands and the wheel: drags that follow the finger, taps that still reach the rows' buttons, the
// rubber band past the edges, the spring back, inertia, and the wheel stopping at the ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Input.h"
#include "engine/core/ScrollView.h"
#include "engine/core/Template.h"
#include "engine/driver/Driver.h"
#include "engine/loop/Engine.h"

using namespace eng;
using nlohmann::json;

namespace {

json ask(const json& cmd) { return json::parse(Driver::Get().HandleLine(cmd.dump())); }

json drag(float fromY, float toY, double seconds) {
  return ask({{"cmd", "drag"}, {"from", {540, fromY}}, {"to", {540, toY}}, {"seconds", seconds}});
}

// A 600 × 400 view in the middle of the screen (screen rows 760 to 1160) over ten rows of 100 px, each a
// button; row k's centre starts at screen y 810 + 100 k, so rows 0 to 3 show and the content can move
// 600 px up.
struct ScrollScene : ::testing::Test {
  Node* screen = nullptr;
  ScrollRect* scroll = nullptr;
  Node* rows = nullptr;
  std::vector<int> clicks = std::vector<int>(10, 0);

  void SetUp() override { Build(10); }
  void TearDown() override { Engine::Get().ClearScene(); }

  void Build(int count) {
    json rowList = json::array();
    for (int i = 0; i < count; ++i)
      rowList.push_back({{"name", "btn_Row" + std::to_string(i)},
                         {"size", {600, 100}},
                         {"image", json::object()},
                         {"button", true}});
    json t = {{"name", "Screen"},
              {"stretch", true},
              {"children",
               {{{"name", "go_View"},
                 {"size", {600, 400}},
                 {"image", {{"color", "#202020"}}},
                 {"mask", true},
                 {"components", {{{"type", "ScrollRect"}, {"content", "go_Rows"}}}},
                 {"children",
                  {{{"name", "go_Rows"},
                    {"anchor", {0.5, 1}},
                    {"pivot", {0.5, 1}},
                    {"size", {600, 0}},
                    {"vlayout", {{"fitHeight", true}}},
                    {"children", rowList}}}}}}}};
    screen = Templates::Instantiate(*Templates::FromJson("scroll", t), Engine::Get().root());
    scroll = screen->find("go_View")->get<ScrollRect>();
    rows = screen->find("go_View/go_Rows");
    for (int i = 0; i < count; ++i)
      rows->child(static_cast<std::size_t>(i))->get<Button>()->onClick.Add([this, i] { ++clicks[i]; });
    Engine::Get().Advance(Engine::kFixedDt);  // the layout stacks the rows, the scroll view starts
  }
  float Y() const { return rows->rt.anchoredPosition.y; }
  static void Seconds(double s) { Engine::Get().Advance(s); }
};

TEST_F(ScrollScene, TheTemplatesScrollViewFindsItsContentAndTapsReachTheVisibleRows) {
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->content(), rows);
  EXPECT_FLOAT_EQ(rows->size().y, 1000.f);
  json a = ask({{"cmd", "tap_at"}, {"x", 540}, {"y", 910}});
  EXPECT_EQ(a["hit"], "Canvas/Screen/go_View/go_Rows/btn_Row1");
  EXPECT_EQ(clicks[1], 1);
  // Row 4 lies below the view: the mask keeps taps off it.
  a = ask({{"cmd", "tap_at"}, {"x", 540}, {"y", 1210}});
  EXPECT_EQ(a["hit"], nullptr);
  EXPECT_EQ(clicks[4], 0);
}

TEST_F(ScrollScene, ADragMovesTheRowsWithTheFingerAndItsReleaseClicksNothing) {
  // Pressed on row 3 and released over row 1, both buttons: a drag, not a tap.
  const double start = Engine::Get().time();
  json a = drag(1110, 910, 0.5);
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["dragged"], true);
  EXPECT_EQ(a["hit"], nullptr);
  EXPECT_NEAR(a["time"].get<double>() - start, 0.5, 1e-4);
  EXPECT_FLOAT_EQ(Y(), 200.f) << "one to one with the finger";
  EXPECT_EQ(clicks, std::vector<int>(10, 0));
  // Row 5 has come up to where row 3 was, and a tap reaches it.
  a = ask({{"cmd", "tap_at"}, {"x", 540}, {"y", 1110}});
  EXPECT_EQ(a["hit"], "Canvas/Screen/go_View/go_Rows/btn_Row5");
}

TEST_F(ScrollScene, APressThatBarelyMovesIsStillATap) {
  const json cases[] = {{{"to", 905}, {"tap", true}}, {{"to", 895}, {"tap", false}}};
  for (const json& c : cases) {
    clicks.assign(10, 0);
    json a = drag(910, c["to"].get<float>(), 0.1);
    SCOPED_TRACE(c.dump());
    EXPECT_EQ(a["dragged"], !c["tap"].get<bool>());
    EXPECT_EQ(clicks[1], c["tap"].get<bool>() ? 1 : 0);
    scroll->StopMovement();
    rows->rt.anchoredPosition.y = 0;
  }
}

TEST_F(ScrollScene, LetGoTheRowsKeepTheirSpeedAndSlowDownToAStop) {
  drag(1100, 900, 0.5);  // 400 px a second
  EXPECT_FLOAT_EQ(Y(), 200.f);
  EXPECT_GT(scroll->velocity().y, 350.f);
  Seconds(0.1);
  const float after = Y();
  EXPECT_GT(after, 230.f) << "still moving after the release";
  Seconds(1.0);
  EXPECT_LT(scroll->velocity().y, 0.2f * 400.f) << "slowed to well under a fifth in a second";
  Seconds(4);
  EXPECT_FALSE(scroll->IsAnimating());
  EXPECT_EQ(scroll->velocity().y, 0.f);
  EXPECT_GT(Y(), 380.f);
  EXPECT_LT(Y(), 420.f);
  const float rest = Y();
  Seconds(1);
  EXPECT_EQ(Y(), rest);
}

struct EdgeCase {
  const char* name;
  float fromY, toY;
  float restAt;  // where the rows settle
};

TEST_F(ScrollScene, PulledPastAnEdgeTheRowsLagBehindAndSpringBack) {
  const EdgeCase cases[] = {{"down past the top", 800, 1100, 0.f}, {"up past the bottom", 1150, 250, 600.f}};
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    rows->rt.anchoredPosition.y = 0;
    scroll->StopMovement();
    drag(c.fromY, c.toY, 0.5);
    const float pulled = c.fromY - c.toY;  // what the finger moved, up positive
    const float over = Y() - c.restAt;
    EXPECT_NE(over, 0.f);
    EXPECT_LT(std::abs(over), std::abs(pulled - c.restAt)) << "the band holds it back";
    EXPECT_TRUE(scroll->IsAnimating());
    Seconds(1.0);
    EXPECT_NEAR(Y(), c.restAt, 1e-3f) << "back at the edge";
    EXPECT_EQ(scroll->Overshoot().y, 0.f);
    EXPECT_FALSE(scroll->IsAnimating());
  }
}

TEST_F(ScrollScene, TheWheelScrollsANotchAtATimeAndStopsAtTheEnds) {
  Node* root = Engine::Get().root();
  const Vec2 inside = ScreenTopLeftToCanvas({540, 960});
  Input::Get().Wheel(root, inside, {0, -1});  // towards the user: further down the list
  EXPECT_FLOAT_EQ(Y(), 120.f);
  Input::Get().Wheel(root, inside, {0, 1});
  EXPECT_FLOAT_EQ(Y(), 0.f);
  Input::Get().Wheel(root, inside, {0, 1});
  EXPECT_FLOAT_EQ(Y(), 0.f) << "nothing above the first row";
  for (int i = 0; i < 8; ++i) Input::Get().Wheel(root, inside, {0, -1});
  EXPECT_FLOAT_EQ(Y(), 600.f) << "the last row stays at the bottom edge";
  EXPECT_FALSE(scroll->IsAnimating());
  // Outside the view the wheel turns nothing.
  Input::Get().Wheel(root, ScreenTopLeftToCanvas({540, 300}), {0, 1});
  EXPECT_FLOAT_EQ(Y(), 600.f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.f, 1e-5f);
  scroll->setVerticalNormalizedPosition(1.f);
  EXPECT_FLOAT_EQ(Y(), 0.f);
}

TEST_F(ScrollScene, ContentShorterThanTheViewRestsAtTheTop) {
  Engine::Get().ClearScene();
  Build(2);
  drag(900, 850, 0.2);
  EXPECT_GT(Y(), 0.f);
  Seconds(1);
  EXPECT_NEAR(Y(), 0.f, 1e-3f);
  Input::Get().Wheel(Engine::Get().root(), ScreenTopLeftToCanvas({540, 960}), {0, -3});
  EXPECT_NEAR(Y(), 0.f, 1e-3f);
}

TEST_F(ScrollScene, ACopyOfTheViewScrollsItsOwnRows) {
  Node* copy = Templates::Clone(screen->find("go_View"), screen);
  copy->rt.anchoredPosition = {0, -600};  // screen rows 1360 to 1760
  Seconds(Engine::kFixedDt);
  auto* s = copy->get<ScrollRect>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->content(), copy->find("go_Rows"));
  drag(1700, 1500, 0.3);
  EXPECT_FLOAT_EQ(copy->find("go_Rows")->rt.anchoredPosition.y, 200.f);
  EXPECT_FLOAT_EQ(Y(), 0.f) << "the original stays";
}

TEST(ScrollDriver, ADragNeedsTwoPointsAndTimeThatDoesNotRunBackwards) {
  for (const char* bad : {R"({"cmd":"drag","to":[1,2]})", R"({"cmd":"drag","from":[1],"to":[1,2]})",
                          R"({"cmd":"drag","from":[1,2],"to":[1,2],"seconds":-1})",
                          R"({"cmd":"drag","from":[1,2],"to":["a",2]})"}) {
    json a = json::parse(Driver::Get().HandleLine(bad));
    EXPECT_EQ(a["ok"], false) << bad;
  }
  json a = json::parse(Driver::Get().HandleLine(R"({"cmd":"drag","from":[10,10],"to":[10,400]})"));
  EXPECT_EQ(a["ok"], true);
  EXPECT_EQ(a["dragged"], false) << "nothing there to drag";
}

}  // namespace
