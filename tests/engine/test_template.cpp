/*
 * Checks how JSON is turned into node trees with components, and what happens when that JSON is
 * wrong. Most tests parse a literal, build it through Templates::Instantiate or Templates::Build,
 * then read the nodes back by path and component type. Bad input is judged twice: by the warnings
 * LoggedBy gathers during the build, and by the values left on the node. The TemplateFiles fixture
 * points the shared Resources folder at a temporary directory for tests that load templates by
 * key, and clears the template cache on both sides of each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Button.h"
#include "engine/core/Canvas.h"
#include "engine/core/Layout.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/Spin.h"
#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/tween/Animator.h"
#include "engine/util/Log.h"

using namespace eng;

TEST(Template, BuildsTreeWithComponentsAndChildPaths) {
  auto t = Templates::FromJson("t", nlohmann::json::parse(R"({
    "name": "Win", "stretch": true,
    "children": [
      {"name": "spr_Bg", "stretch": true, "image": {"sprite": "bg", "color": "#FF000080", "raycast": false},
       "children": [
         {"name": "btn_Ok", "pos": [10, 20], "size": [200, 80], "image": {}, "button": {"interactable": false},
          "children": [{"name": "tx_Label", "text": {"text": "OK", "size": 30, "align": "left"}}]},
         {"name": "go_Hidden", "active": false, "group": {"alpha": 0.5}}
       ]}
    ]})"));
  Node root("Root");
  // The root needs its size before the build is measured: "Win" has "stretch" and no size of its
  // own, so it reports the parent's 1080 by 1920.
  root.rt.sizeDelta = {1080, 1920};
  Node* win = Templates::Instantiate(*t, &root);
  ASSERT_EQ(win->name(), "Win");
  EXPECT_EQ(win->size(), (Vec2{1080, 1920}));
  auto* bg = win->find("spr_Bg")->get<Image>();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->sprite, "bg");
  // The last two hex digits are alpha: 0x80 is 128, so about 0.502 after division by 255. The
  // tolerance absorbs float rounding.
  EXPECT_NEAR(bg->color.a, 128 / 255.f, 1e-4f);
  EXPECT_FALSE(bg->raycastTarget);
  // Paths start below the node that is asked, so "Win" itself is left out, and a slash steps down
  // one level.
  Node* ok = win->find("spr_Bg/btn_Ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->get<Button>()->interactable);
  EXPECT_EQ(ok->rt.anchoredPosition, (Vec2{10, 20}));
  auto* label = win->find("spr_Bg/btn_Ok/tx_Label")->get<Text>();
  EXPECT_EQ(label->text, "OK");
  EXPECT_EQ(label->alignment, TextAlign::Left);
  EXPECT_FALSE(win->find("spr_Bg/go_Hidden")->activeSelf());
  EXPECT_FLOAT_EQ(win->find("spr_Bg/go_Hidden")->get<CanvasGroup>()->alpha, 0.5f);
}

TEST(Template, CloneCopiesSubtreeButNotListeners) {
  Node root("Root");
  Node* tile = root.createChild("Tile");
  tile->add<Image>()->sprite = "pig";
  auto* b = tile->add<Button>();
  int clicks = 0;
  // Gives the original one listener, so that a count of zero on the copy shows it was left behind
  // rather than missing from the start.
  b->onClick.Add([&] { ++clicks; });
  tile->createChild("mask")->setActive(false);
  Node* copy = Templates::Clone(tile, &root);
  copy->setName("Tile_1");
  EXPECT_EQ(copy->get<Image>()->sprite, "pig");
  EXPECT_EQ(copy->get<Button>()->onClick.size(), 0u);
  EXPECT_FALSE(copy->find("mask")->activeSelf());
  // Changed after cloning, to show that the copy's image is a separate component: the original
  // must still say "pig".
  copy->get<Image>()->sprite = "cow";
  EXPECT_EQ(tile->get<Image>()->sprite, "pig");
}

TEST(Template, UnknownComponentTypesAreSkippedAndRegisteredOnesCreated) {
  struct Marker : Component {
    int value = 0;
  };
  ComponentFactory::Register("Marker", [](const nlohmann::json& j) {
    auto m = std::make_unique<Marker>();
    m->value = j.value("value", 0);
    return m;
  });
  auto n = Templates::Build(nlohmann::json::parse(
      R"({"name": "n", "components": [{"type": "Marker", "value": 7}, {"type": "NoSuchThing"}]})"));
  ASSERT_NE(n->get<Marker>(), nullptr);
  EXPECT_EQ(n->get<Marker>()->value, 7);
  // The unknown type leaves no placeholder behind: two entries go in and one component comes out.
  EXPECT_EQ(n->components().size(), 1u);
}

TEST(Template, ColoursParse) {
  // Six digits mean full alpha, and 0x80 becomes 128/255. An array is read as ready-made fractions
  // instead, and text that is not hex yields the fallback passed as second argument.
  EXPECT_EQ(ParseColor("#FF8000"), (Color{1, 128 / 255.f, 0, 1}));
  EXPECT_EQ(ParseColor(nlohmann::json::array({0.5, 0.5, 0.5, 0.25})), (Color{0.5f, 0.5f, 0.5f, 0.25f}));
  EXPECT_EQ(ParseColor("#zz", Color::Black()), Color::Black());
}

namespace {

// Every warning and error logged while f ran.
template <class F>
std::vector<std::string> LoggedBy(F&& f) {
  // The result is dropped on purpose: this takes away lines logged earlier, so the second call
  // returns what f caused.
  Log::TakeLines();
  f();
  std::vector<std::string> out;
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  for (auto& l : Log::TakeLines())
    if (l.rfind("WARNING", 0) == 0 || l.rfind("ERROR", 0) == 0) out.push_back(l);
  return out;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A data folder of its own for templates that load others.
class TemplateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and t holds
    // the real folder name afterwards.
    std::string t = (std::filesystem::temp_directory_path() / "tm_tmpl_XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
    std::filesystem::create_directories(dir_ / "UIPrefab");
    std::ofstream(dir_ / "tilemerge.data") << "";
    // Read before the switch below, since TearDown puts this folder back for the tests that
    // follow.
    before_ = Resources::Get().DataDir();
    Resources::Get().SetDataDir(dir_);
    // A template cached under the same key from another folder would otherwise be returned in
    // place of this test's file.
    Templates::ClearCache();
  }
  void TearDown() override {
    Resources::Get().SetDataDir(before_);
    Templates::ClearCache();
    std::filesystem::remove_all(dir_);
  }
  // The key "UIPrefab/Self" becomes UIPrefab/Self.json in the test folder. SetUp creates just that
  // one subfolder, so keys need the UIPrefab prefix. The temporary stream closes at the end of the
  // statement, so the file is complete before a Load.
  void Write(const std::string& key, const std::string& text) {
    std::ofstream(dir_ / (key + ".json")) << text;
  }
  std::filesystem::path dir_, before_;
};

struct FieldCase {
  const char* node;    // the fields of the node "n" under the root "Win"
  const char* logged;  // part of the warning
  std::function<void(Node&)> check;
};

// Each case built as a template of the file: nothing throws, the field is logged with the file and the
// node's path, and the node is built as check expects.
template <std::size_t N>
void CheckFieldCases(const std::string& file, const FieldCase (&cases)[N]) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.node);
    // The case text is spliced in after the name, so "image": 5 gives {"name": "n", "image": 5}.
    // It must therefore be a list of members without braces or a trailing comma.
    auto t = Templates::FromJson(file, nlohmann::json::parse(std::string(R"({"name": "Win",
        "children": [{"name": "n", )") + c.node + "}]}"));
    Node root("Root");
    Node* win = nullptr;
    // Just the instantiation is inside LoggedBy, so the warning has to come from building the
    // nodes, not from FromJson.
    auto lines = LoggedBy([&] { EXPECT_NO_THROW(win = Templates::Instantiate(*t, &root)); });
    // A failed ASSERT returns from this helper, so the remaining cases of the table are not run.
    ASSERT_NE(win, nullptr);
    Node* n = win->find("n");
    ASSERT_NE(n, nullptr);
    // The animator names its trigger and step; every other line names the file and the node.
    if (std::string(c.logged) != "wobble") {
      EXPECT_TRUE(AnyContains(lines, file + " at Win/n")) << (lines.empty() ? "" : lines[0]);
    }
    EXPECT_TRUE(AnyContains(lines, c.logged)) << (lines.empty() ? "" : lines[0]);
    c.check(*n);
  }
}

// Follows the first child at each step, which suits the single chains built below. A node without
// children has depth 0.
int Depth(const Node* n) {
  int d = 0;
  while (n->childCount() > 0) {
    n = n->child(0);
    ++d;
  }
  return d;
}

}  // namespace

// Valid JSON with fields of the wrong type: nothing throws, the field is logged with its file and path
// and keeps its default, the rest of the node is built.
TEST(Template, FieldsOfTheWrongTypeAreLoggedAndGetTheirDefault) {
  // One bad element rejects its whole array: padding [1, 2, "3", 4] leaves left at 0, not 1. The
  // order 4294967296 is 2^32, which would also become 0 if cut to 32 bits, so there the log line
  // is what proves the refusal.
  const FieldCase cases[] = {
      {R"("image": 5)", "\"image\"", [](Node& n) { EXPECT_EQ(n.get<Image>()->sprite, ""); }},
      {R"("image": {"sprite": 5, "color": "#FF0000"})", "\"sprite\"",
       [](Node& n) {
         EXPECT_EQ(n.get<Image>()->color, (Color{1, 0, 0, 1}));
       }},
      {R"("image": {"color": [1, "x", 0]})", "\"color\"",
       [](Node& n) { EXPECT_EQ(n.get<Image>()->color, Color::White()); }},
      {R"("image": {"fillOrigin": 1e20, "fillAmount": 1e300})", "\"fillOrigin\"",
       [](Node& n) {
         // 1e20 does not fit an int and 1e300 does not fit a float, so both fields keep their
         // defaults, 0 and 1.
         EXPECT_EQ(n.get<Image>()->fillOrigin, 0);
         EXPECT_EQ(n.get<Image>()->fillAmount, 1.f);
       }},
      {R"("text": "hello")", "\"text\"", [](Node& n) { EXPECT_EQ(n.get<Text>()->fontSize, 40.f); }},
      {R"("text": {"text": "a", "size": "big"})", "\"size\"",
       [](Node& n) {
         EXPECT_EQ(n.get<Text>()->text, "a");
         EXPECT_EQ(n.get<Text>()->fontSize, 40.f);
       }},
      {R"("pos": ["x", 1], "size": [10, 20])", "\"pos\"",
       [](Node& n) {
         EXPECT_EQ(n.rt.sizeDelta, (Vec2{10, 20}));
       }},
      {R"("scale": 1e300)", "\"scale\"",
       [](Node& n) {
         EXPECT_EQ(n.rt.scale, (Vec2{1, 1}));
       }},
      {R"("rotation": "left", "active": 0)", "\"rotation\"", [](Node& n) { EXPECT_TRUE(n.activeSelf()); }},
      {R"("canvas": {"order": 4294967296, "layer": 3})", "\"order\"",
       [](Node& n) { EXPECT_EQ(n.get<Canvas>()->sortingOrder, 0); }},
      {R"("group": [1])", "\"group\"", [](Node& n) { EXPECT_EQ(n.get<CanvasGroup>()->alpha, 1.f); }},
      {R"("vlayout": {"padding": [1, 2, "3", 4]})", "\"padding\"",
       [](Node& n) { EXPECT_EQ(n.get<VerticalLayoutGroup>()->padding.left, 0.f); }},
      {R"("particles": {"burst": -1e30, "rate": "many"})", "\"burst\"",
       [](Node& n) { EXPECT_EQ(n.get<ParticleEffect>()->burst, 0); }},
      {R"("components": [7, {"type": "Spin", "degreesPerSecond": "fast"}])", "\"components\"",
       [](Node& n) { EXPECT_EQ(n.get<Spin>()->degreesPerSecond, -180.f); }},
      {R"("components": [{"type": "Animator", "triggers": {"A": [{"tween": "wobble"}]}}])", "wobble",
       [](Node& n) { EXPECT_NE(n.get<Animator>(), nullptr); }},
      {R"("children": [3, {"name": "kept"}])", "\"children\"",
       [](Node& n) {
         // The number 3 is dropped and its sibling kept. ASSERT guards child(0) below, and leaves
         // just this lambda when it fails.
         ASSERT_EQ(n.childCount(), 1);
         EXPECT_EQ(n.child(0)->name(), "kept");
       }},
  };
  // The name serves as a label here, as the JSON is already in memory. The helper looks for it in
  // the log, followed by " at Win/n".
  CheckFieldCases("UIPrefab/Bad", cases);
}

// Numbers no screen can mean (beyond 100000 px of zero, a negative text size, a count out of range)
// are refused like a wrong type: logged with file, node and field, the default kept, so nothing
// downstream lays out or draws at sizes that overflow.
TEST(Template, NumbersOutOfRangeAreLoggedAndGetTheirDefault) {
  const FieldCase cases[] = {
      {R"("pos": [1e6, 0], "size": [10, 20])", "\"pos\"",
       [](Node& n) {
         EXPECT_EQ(n.rt.anchoredPosition, (Vec2{0, 0}));
         EXPECT_EQ(n.rt.sizeDelta, (Vec2{10, 20}));
       }},
      {R"("size": [1e30, 5])", "\"size\"",
       [](Node& n) {
         // The pair is refused as a whole: the valid 5 is not kept beside the refused 1e30.
         EXPECT_EQ(n.rt.sizeDelta, (Vec2{100, 100}));
       }},
      {R"("offsetMin": -3e38)", "\"offsetMin\"",
       [](Node& n) {
         // -3e38 still fits a float, so it takes the range limit, not an overflow check, to refuse
         // it.
         EXPECT_EQ(n.rt.sizeDelta, (Vec2{100, 100}));
       }},
      {R"("scale": -2e5, "rotation": 1e20)", "\"scale\"",
       [](Node& n) {
         EXPECT_EQ(n.rt.scale, (Vec2{1, 1}));
         EXPECT_EQ(n.rt.rotation, 0.f);
       }},
      {R"("text": {"text": "a", "size": -5})", "\"size\" is -5",
       [](Node& n) { EXPECT_EQ(n.get<Text>()->fontSize, 40.f); }},
      {R"("text": {"size": 1e6, "lineSpacing": 1e9, "minSize": -1})", "\"size\"",
       [](Node& n) {
         // Each of the three fields is refused separately, though the table looks for "size" alone
         // in the log.
         EXPECT_EQ(n.get<Text>()->fontSize, 40.f);
         EXPECT_EQ(n.get<Text>()->lineSpacing, 1.f);
         EXPECT_EQ(n.get<Text>()->minSize, 0.f);
       }},
      {R"("image": {"fillOrigin": 7})", "\"fillOrigin\" is 7",
       [](Node& n) { EXPECT_EQ(n.get<Image>()->fillOrigin, 0); }},
      {R"("canvas": {"order": 2000000000})", "\"order\"",
       [](Node& n) { EXPECT_EQ(n.get<Canvas>()->sortingOrder, 0); }},
      {R"("vlayout": {"spacing": 1e7, "padding": [0, 0, 1e9, 0]})", "\"spacing\"",
       [](Node& n) {
         EXPECT_EQ(n.get<VerticalLayoutGroup>()->spacing, 0.f);
         EXPECT_EQ(n.get<VerticalLayoutGroup>()->padding.top, 0.f);
       }},
      {R"("particles": {"burst": 1000000, "rate": 1e9, "sizeStart": -4, "lifetime": 1e12})", "\"burst\"",
       [](Node& n) {
         auto* p = n.get<ParticleEffect>();
         // A million fits an int easily, so this is refused as a count that is too large. The
         // other three fields fall back to their own defaults too.
         EXPECT_EQ(p->burst, 0);
         EXPECT_EQ(p->rate, 30.f);
         EXPECT_EQ(p->sizeStart, 24.f);
         EXPECT_EQ(p->lifetime, 0.8f);
       }},
  };
  CheckFieldCases("UIPrefab/Huge", cases);
}

TEST(Template, AGameComponentThatThrowsIsSkipped) {
  ComponentFactory::Register("Throws", [](const nlohmann::json& j) -> std::unique_ptr<Component> {
    (void)j.at("missing");
    return std::make_unique<Spin>();
  });
  std::unique_ptr<Node> n;
  auto lines = LoggedBy([&] {
    EXPECT_NO_THROW(n = Templates::Build(nlohmann::json::parse(
                        R"({"name": "n", "components": [{"type": "Throws"}, {"type": "Spin"}]})")));
  });
  // The one component left is the Spin listed after the failing entry, so the exception does not
  // end the loop over components.
  EXPECT_EQ(n->components().size(), 1u);
  EXPECT_TRUE(AnyContains(lines, "\"Throws\" skipped"));
}

TEST_F(TemplateFiles, TemplatesThatContainThemselvesStopAtTheRepeat) {
  Write("UIPrefab/Self", R"({"name": "Self", "children": [{"template": "UIPrefab/Self"}]})");
  Write("UIPrefab/A", R"({"name": "A", "children": [{"template": "UIPrefab/B"}]})");
  Write("UIPrefab/B", R"({"name": "B", "children": [{"template": "UIPrefab/A", "name": "again"}]})");
  // Self repeats at once, while A repeats by way of B: A is at depth 0, B at 1 and the second A at
  // 2 at most, hence the bound below.
  for (const char* key : {"UIPrefab/Self", "UIPrefab/A"}) {
    SCOPED_TRACE(key);
    auto t = Templates::Load(key);
    ASSERT_TRUE(t);
    Node root("Root");
    Node* n = nullptr;
    auto lines = LoggedBy([&] { n = Templates::Instantiate(*t, &root); });
    ASSERT_NE(n, nullptr);
    EXPECT_LE(Depth(n), 2);
    EXPECT_TRUE(AnyContains(lines, "contains itself"));
  }
}

TEST(Template, NestingIsBoundedInDepth) {
  // 20,000 levels of children: the parser copes, the builder must not recurse that deep.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += R"({"name":"d","children":[)";
  // The innermost child is an empty object. With it the text holds 20,001 nested objects, each
  // list closed by the loop that follows.
  text += "{}";
  for (int i = 0; i < 20000; ++i) text += "]}";
  auto j = nlohmann::json::parse(text);
  std::unique_ptr<Node> n;
  auto lines = LoggedBy([&] { n = Templates::Build(j); });
  // The root counts as depth 0, so exactly 100 levels of children are built below it and the rest
  // is cut off with a warning.
  EXPECT_EQ(Depth(n.get()), 100);
  EXPECT_TRUE(AnyContains(lines, "deeper than 100"));
}

TEST_F(TemplateFiles, AResourceThatIsNoScreenIsRefused) {
  // Three shapes are tried: an object with none of the template fields used in these tests, a list
  // at the top level, and an object with just a name.
  Write("UIPrefab/Level", R"({"CheckerboardOfPieces": [{"Type": "a", "X": 1}]})");
  Write("UIPrefab/List", R"([{"name": "x"}])");
  Write("UIPrefab/Screen", R"({"name": "Screen"})");
  auto lines = LoggedBy([&] {
    EXPECT_FALSE(Templates::Load("UIPrefab/Level"));
    EXPECT_FALSE(Templates::Load("UIPrefab/List"));
  });
  EXPECT_TRUE(AnyContains(lines, "UIPrefab/Level is not a screen template"));
  // The counterpart to the refusals: a name alone is enough for a file to be accepted.
  EXPECT_TRUE(Templates::Load("UIPrefab/Screen"));
}
