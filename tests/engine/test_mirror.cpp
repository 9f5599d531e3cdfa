// Layouts in right-to-left languages: a fixture screen made from its template in English and in Arabic,
// and the live screen as the language changes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Image.h"
#include "engine/core/Layout.h"
#include "engine/core/Mirror.h"
#include "engine/core/Template.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"

using namespace eng;

namespace {

// A pop-up's row of a label and its number, an amount beside its coin, a stretched strip, a bar that
// fills toward its goal (with a knob inside), a mark code places over a board, and a list.
const char* kPanel = R"({"name": "go_Panel", "pos": [100, 0], "size": [700, 400], "children": [
  {"name": "go_Row", "anchor": [0.5, 1], "pos": [0, -55], "size": [700, 100], "children": [
    {"name": "tx_Label", "anchor": [0, 0.5], "pivot": [0, 0.5], "pos": [24, 0], "size": [470, 96],
     "text": {"text": "Today's clearances", "align": "left"}},
    {"name": "tx_Number", "anchor": [1, 0.5], "pivot": [1, 0.5], "pos": [-24, 0], "size": [190, 90],
     "text": {"text": "133", "align": "right"}}]},
  {"name": "spr_Coin", "anchor": [0.5, 1], "pos": [-190, -235], "size": [116, 116], "rotation": 12, "image": {}},
  {"name": "tx_Amount", "anchor": [0.5, 1], "pivot": [0, 0.5], "pos": [-116, -235], "size": [440, 110],
   "text": {"text": "$0.00", "align": "topleft"}},
  {"name": "go_Strip", "anchorMin": [0.1, 0], "anchorMax": [0.3667, 1], "offsetMin": [10, 0], "offsetMax": [-5, 0]},
  {"name": "spr_Bar", "mirror": false, "anchor": [0, 0], "pivot": [0, 0.5], "pos": [40, 38], "size": [400, 32],
   "image": {"fill": "horizontal", "fillAmount": 0.5}, "text": {"text": "50%", "align": "left"}, "children": [
    {"name": "spr_Knob", "anchor": [0, 0.5], "pivot": [0, 0.5], "pos": [0, 0], "size": [30, 30], "image": {}}]},
  {"name": "ex_Mark", "mirror": "fixed", "anchor": [0.5, 0], "pivot": [0.3, 0.9], "pos": [-212, 50], "size": [20, 20]},
  {"name": "go_List", "anchor": [0.5, 0.5], "size": [300, 200], "vlayout": {"align": "left", "padding": [10, 30, 0, 0]},
   "children": [{"name": "row", "size": [100, 40]}]}]})";

std::shared_ptr<const Template> Panel() {
  return Templates::FromJson("panel", nlohmann::json::parse(kPanel));
}

const char* kPaths[] = {"go_Row",    "go_Row/tx_Label", "go_Row/tx_Number", "spr_Coin",
                        "tx_Amount", "go_Strip",        "spr_Bar",          "spr_Bar/spr_Knob",
                        "ex_Mark",   "go_List",         "go_List/row"};

// Everything a flip touches, node by node, to compare screens exactly.
struct Laid {
  RectTransform rt;
  int align = -1;
  int fillOrigin = -1;
  Padding padding;
  int childAlign = -1;
  bool operator==(const Laid& o) const {
    return rt.anchorMin == o.rt.anchorMin && rt.anchorMax == o.rt.anchorMax && rt.pivot == o.rt.pivot &&
           rt.anchoredPosition == o.rt.anchoredPosition && rt.sizeDelta == o.rt.sizeDelta &&
           rt.rotation == o.rt.rotation && rt.mirrored == o.rt.mirrored && align == o.align &&
           fillOrigin == o.fillOrigin && padding.left == o.padding.left && padding.right == o.padding.right &&
           childAlign == o.childAlign;
  }
};

std::map<std::string, Laid> LaidOut(Node* panel) {
  std::map<std::string, Laid> out;
  for (const char* p : kPaths) {
    Node* n = panel->find(p);
    Laid l;
    l.rt = n->rt;
    if (auto* t = n->get<Text>()) l.align = static_cast<int>(t->alignment);
    if (auto* im = n->get<Image>()) l.fillOrigin = im->fillOrigin;
    if (auto* v = n->get<VerticalLayoutGroup>()) {
      l.padding = v->padding;
      l.childAlign = static_cast<int>(v->childAlignment);
    }
    out[p] = l;
  }
  return out;
}

// The language is process-wide: back to English, whose screens are not mirrored, after each test.
class MirrorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TextSettings::SetLanguage("en");
    for (auto& ch : Engine::Get().root()->children()) Node::Destroy(ch.get());
    Node::FlushDestroyed();
  }
  static Node* Make(const std::string& lang, Node* parent) {
    TextSettings::SetLanguage(lang);
    Node* panel = Templates::Instantiate(*Panel(), parent);
    panel->find("go_List")->get<VerticalLayoutGroup>()->Apply();
    return panel;
  }
};

}  // namespace

// What a reader of each direction sees: in Arabic the label stands on the right and its number on the
// left, the coin on the amount's other side, all of it mirrored about the canvas's centre; the bar
// takes the mirrored place but fills from where it did and keeps its knob at its start, and the mark
// that code places over a board keeps its place in its parent.
TEST_F(MirrorTest, AnArabicScreenIsTheEnglishOneMirroredExceptWhatKeepsItsDirection) {
  Node root("Canvas");
  root.rt.sizeDelta = {1080, 1920};
  Node* en = Make("en", &root);
  Node* ar = Make("ar", &root);
  enum Expect { Mirrored, KeptInItsParent };
  struct Case {
    const char* path;
    Expect expect;
  } cases[] = {
      {"go_Row", Mirrored},           {"go_Row/tx_Label", Mirrored},
      {"go_Row/tx_Number", Mirrored}, {"spr_Coin", Mirrored},
      {"tx_Amount", Mirrored},        {"go_Strip", Mirrored},
      {"spr_Bar", Mirrored},          {"spr_Bar/spr_Knob", KeptInItsParent},
      {"ex_Mark", KeptInItsParent},   {"go_List/row", Mirrored},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    Rect a = en->find(c.path)->canvasBounds(), b = ar->find(c.path)->canvasBounds();
    EXPECT_NEAR(b.y, a.y, 1e-3f);
    EXPECT_NEAR(b.w, a.w, 1e-3f);
    EXPECT_NEAR(b.h, a.h, 1e-3f);
    if (c.expect == Mirrored) {
      EXPECT_NEAR(b.x, -a.xMax(), 1e-3f);
    } else {
      Rect pa = en->find(c.path)->parent()->canvasBounds(), pb = ar->find(c.path)->parent()->canvasBounds();
      EXPECT_NEAR(b.x - pb.x, a.x - pa.x, 1e-3f) << "at the same place inside its parent";
    }
  }
  // The number now sits left of its label, the coin right of its amount.
  auto centre = [](Node* p, const char* path) {
    Rect r = p->find(path)->canvasBounds();
    return r.x + r.w / 2;
  };
  EXPECT_LT(centre(en, "go_Row/tx_Label"), centre(en, "go_Row/tx_Number"));
  EXPECT_GT(centre(ar, "go_Row/tx_Label"), centre(ar, "go_Row/tx_Number"));
  EXPECT_LT(centre(en, "spr_Coin"), centre(en, "tx_Amount"));
  EXPECT_GT(centre(ar, "spr_Coin"), centre(ar, "tx_Amount"));

  auto text = [](Node* p, const char* path) { return p->find(path)->get<Text>()->alignment; };
  EXPECT_EQ(text(ar, "go_Row/tx_Label"), TextAlign::Right);
  EXPECT_EQ(text(ar, "go_Row/tx_Number"), TextAlign::Left);
  EXPECT_EQ(text(ar, "tx_Amount"), TextAlign::TopRight);
  EXPECT_EQ(text(ar, "spr_Bar"), TextAlign::Left) << "a kept node's own label keeps its side";
  EXPECT_EQ(ar->find("spr_Bar")->get<Image>()->fillOrigin, 0) << "the bar fills from where it did";
  EXPECT_FLOAT_EQ(ar->find("spr_Coin")->rt.rotation, -12.f);
  auto* list = ar->find("go_List")->get<VerticalLayoutGroup>();
  EXPECT_EQ(list->childAlignment, TextAlign::Right);
  EXPECT_FLOAT_EQ(list->padding.left, 30.f);
  EXPECT_FLOAT_EQ(list->padding.right, 10.f);
}

// A live screen follows the language: Arabic mirrors it, Hebrew (also right to left) leaves it as it is,
// and English gives back exactly the layout the template made. A screen made under a kept node, and a
// row copied there from a mirrored screen, keep the left-to-right layout.
TEST_F(MirrorTest, ALiveScreenMirrorsWithTheLanguageAndComesBackExactly) {
  Node* panel = Make("en", Engine::Get().root());
  const auto english = LaidOut(panel);
  TextSettings::SetLanguage("ar");
  const auto arabic = LaidOut(panel);
  for (const char* p : kPaths) {
    SCOPED_TRACE(p);
    const bool moves = std::string(p) != "ex_Mark" && std::string(p) != "spr_Bar/spr_Knob";
    EXPECT_EQ(arabic.at(p) == english.at(p), !moves);
  }
  TextSettings::SetLanguage("he");
  EXPECT_TRUE(LaidOut(panel) == arabic) << "applying the same direction again changes nothing";
  TextSettings::SetLanguage("en");
  for (const char* p : kPaths) EXPECT_TRUE(LaidOut(panel).at(p) == english.at(p)) << p;

  TextSettings::SetLanguage("ar");
  Node* bar = panel->find("spr_Bar");
  Node* inside = Templates::Instantiate(*Panel(), bar);
  EXPECT_FALSE(inside->rt.mirrored);
  EXPECT_FALSE(inside->find("go_Row/tx_Label")->rt.mirrored);
  Node* copy = Templates::Clone(panel->find("go_Row"), bar);
  EXPECT_FALSE(copy->rt.mirrored);
  EXPECT_EQ(copy->find("tx_Label")->get<Text>()->alignment, TextAlign::Left);
  EXPECT_EQ(copy->find("tx_Label")->rt.pivot, (Vec2{0, 0.5f}));
  EXPECT_TRUE(Templates::Clone(panel->find("go_Row"), panel)->find("tx_Label")->rt.mirrored);
}

TEST_F(MirrorTest, TheMirrorFieldTakesTrueFalseOrFixed) {
  struct Case {
    const char* value;
    MirrorMode mode;
    bool logged;
  } cases[] = {
      {"true", MirrorMode::Mirror, false},        {"false", MirrorMode::KeepContent, false},
      {"\"fixed\"", MirrorMode::Fixed, false},    {"null", MirrorMode::Mirror, false},
      {"\"sideways\"", MirrorMode::Mirror, true}, {"0", MirrorMode::Mirror, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.value);
    Log::TakeLines();
    auto n =
        Templates::Build(nlohmann::json::parse(std::string(R"({"name": "n", "mirror": )") + c.value + "}"));
    EXPECT_EQ(n->rt.mirror, c.mode);
    bool logged = false;
    for (auto& l : Log::TakeLines()) logged |= l.find("\"mirror\"") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
}
