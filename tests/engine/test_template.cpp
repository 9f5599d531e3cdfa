#include <gtest/gtest.h>

#include "engine/core/Template.h"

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
  root.rt.sizeDelta = {1080, 1920};
  Node* win = Templates::Instantiate(*t, &root);
  ASSERT_EQ(win->name(), "Win");
  EXPECT_EQ(win->size(), (Vec2{1080, 1920}));
  auto* bg = win->find("spr_Bg")->get<Image>();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->sprite, "bg");
  EXPECT_NEAR(bg->color.a, 128 / 255.f, 1e-4f);
  EXPECT_FALSE(bg->raycastTarget);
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
  b->onClick.Add([&] { ++clicks; });
  tile->createChild("mask")->setActive(false);
  Node* copy = Templates::Clone(tile, &root);
  copy->setName("Tile_1");
  EXPECT_EQ(copy->get<Image>()->sprite, "pig");
  EXPECT_EQ(copy->get<Button>()->onClick.size(), 0u);
  EXPECT_FALSE(copy->find("mask")->activeSelf());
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
  EXPECT_EQ(n->components().size(), 1u);
}

TEST(Template, ColoursParse) {
  EXPECT_EQ(ParseColor("#FF8000"), (Color{1, 128 / 255.f, 0, 1}));
  EXPECT_EQ(ParseColor(nlohmann::json::array({0.5, 0.5, 0.5, 0.25})), (Color{0.5f, 0.5f, 0.5f, 0.25f}));
  EXPECT_EQ(ParseColor("#zz", Color::Black()), Color::Black());
}
