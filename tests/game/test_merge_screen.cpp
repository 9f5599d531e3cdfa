// The merge mode's screen template: every element its window binds, where the taps go, its art and its
// texts in every language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/Localized.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/tween/Animator.h"
#include "merge/flow/ComboEffect.h"
#include "merge/flow/GameProgressManager.h"
#include "ui/UILoader.h"

#ifdef TM_HAVE_SDL
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextRender.h"
#endif

namespace {

namespace fs = std::filesystem;
// The tests approach the same screen from two sides. The MergeScreen fixture loads it through
// UILoader into a probe window and asks the live nodes about bindings, visibility and taps, while
// the MergeScreenFile tests parse the template's JSON from this data directory and compare it with
// the language tables and the sprite catalogues. Both name a node by its path below the screen's
// root, so a node that is renamed or moved in the template has to be changed in Elements(), in
// RuntimeLabels() and in the tests that spell the path out.
const fs::path kData = TM_SOURCE_DATA_DIR;
// Without extension, because the loader takes it in this form as the prefab path; the tests that
// read the file add ".json" themselves.
constexpr const char* kScreen = "Resources/UIPrefab/UICompositingModeWindow";

// A file that can't be opened leaves the text empty, and parsing an empty text throws, so a wrong
// path fails the test instead of passing as an empty object.
nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// ---- the elements the window binds ----

enum class Kind { Node, Image, Text, Button, Group, Particles, TargetRow, Combo };

// A template function rather than a capturing lambda, so that each instantiation converts to the
// plain function pointer KindOf stores.
template <class C>
bool Holds(eng::Node* n) {
  return n->get<C>() != nullptr;
}

// The name does double duty: it is the component name handed to the loader and the second half of
// the key under which a bound node is remembered.
struct KindOf {
  const char* name;
  bool (*has)(eng::Node*);
};

// In the order of Kind.
const KindOf kKinds[] = {{"node", [](eng::Node*) { return true; }},
                         {"Image", Holds<eng::Image>},
                         {"Text", Holds<eng::Text>},
                         {"Button", Holds<eng::Button>},
                         {"CanvasGroup", Holds<eng::CanvasGroup>},
                         {"ParticleEffect", Holds<eng::ParticleEffect>},
                         {"GameProgressManager", Holds<GameProgressManager>},
                         {"ComboEffect", Holds<ComboEffect>}};

// The enum value is the index into kKinds, with no range check: Kind::Group is 4 and gives
// "CanvasGroup". A new Kind therefore needs its row at the same position in the table.
const char* KindName(Kind k) { return kKinds[static_cast<int>(k)].name; }
bool Has(eng::Node* n, Kind k) { return kKinds[static_cast<int>(k)].has(n); }

// These prefixes end in a slash so that P can append the rest directly. Used with an empty rest
// they name the node itself, and the slash left at the end is what Trimmed removes.
constexpr const char* kButtons = "spr_Bg/Feet/GameObject/GameObject/";
constexpr const char* kWon = "spr_Bg/Feet/go_Congratulations/";
constexpr const char* kPrivacy = "go_PrivacyPolicy/go_PrivacyPanel/";
constexpr const char* kStuck = "spr_Bg/Feet/go_StuckBanner/";

std::string P(const char* base, const char* rest) { return std::string(base) + rest; }

// Path -> the element the view takes from it; docs/MERGE_SCREEN.md lists the same paths.
const std::vector<std::pair<std::string, Kind>>& Elements() {
  // A path may stand here more than once with different kinds: btn_Send is listed as a Button and
  // as a CanvasGroup, because the view takes both components from one node. Path and kind together
  // are what must be unique, since they form the key in the probe view's map.
  static const std::vector<std::pair<std::string, Kind>> list = {
      {"spr_Bg", Kind::Image},
      {"spr_Bg/Head/go_Score/tmp_Score1", Kind::Text},
      {"spr_Bg/Head/go_Score/tmp_Score2", Kind::Text},
      {"spr_Bg/Head/go_Score/tmp_Score3", Kind::Text},
      {"spr_Bg/Head/btn_setting", Kind::Button},
      {"spr_Bg/Head/btn_backHome", Kind::Button},
      {"spr_Bg/Head/go_targetScoreTip", Kind::Node},
      {"spr_Bg/Head/go_targetScoreTip/tx_tipTargetText", Kind::Text},
      {"spr_Bg/Head/go_TargetProgressManager", Kind::TargetRow},
      {"spr_Bg/Head/btn_passCurrentLevel", Kind::Button},
      {"spr_Bg/Head/btn_chonglai", Kind::Button},
      {"spr_Bg/Head/btn_SwitchTX", Kind::Button},
      {"spr_Bg/Body/go_Chessboard", Kind::Node},
      {"spr_Bg/Body/go_BatterEffect", Kind::Combo},
      {"spr_Bg/Body/go_Good", Kind::Particles},
      {"spr_Bg/Body/go_Cool", Kind::Particles},
      {"spr_Bg/Body/go_Amazing", Kind::Particles},
      {"spr_Bg/Body/go_Excellen", Kind::Particles},
      {P(kButtons, "btn_Send"), Kind::Button},
      {P(kButtons, "btn_Send"), Kind::Group},
      {P(kButtons, "btn_Send/go_ParticleSendBtn"), Kind::Particles},
      {P(kButtons, "btn_Composition"), Kind::Button},
      {P(kButtons, "btn_Composition"), Kind::Group},
      {P(kButtons, "btn_Composition/go_ParticleComposition"), Kind::Particles},
      {P(kButtons, "btn_OrganizeBoard"), Kind::Button},
      {"spr_Bg/Feet/go_Finger", Kind::Image},
      {"spr_Bg/Feet/go_Finger", Kind::Group},
      {"spr_Bg/Feet/ex_1BeginnerGuide", Kind::Node},
      {"spr_Bg/Feet/ex_2BeginnerGuide", Kind::Node},
      {"spr_Bg/Feet/ex_3BeginnerGuide", Kind::Node},
      {"spr_Bg/Feet/ex_4BeginnerGuide", Kind::Node},
      {"spr_Bg/Feet/ex_5BeginnerGuide", Kind::Node},
      {"spr_Bg/Feet/go_guideTip", Kind::Node},
      {"spr_Bg/Feet/go_guideTip/tx_guideTip", Kind::Text},
      {P(kStuck, ""), Kind::Group},
      {P(kStuck, "tx_StuckBanner"), Kind::Text},
      {P(kStuck, "btn_StuckBanner"), Kind::Button},
      {P(kStuck, "btn_StuckBanner/tx_StuckAction"), Kind::Text},
      {P(kStuck, "btn_StuckBanner/spr_AdBadge"), Kind::Image},
      {P(kWon, ""), Kind::Node},
      {P(kWon, "go_CongratulationsBg"), Kind::Image},
      {P(kWon, "go_CongratulationsPanel"), Kind::Image},
      {P(kWon, "go_CongratulationsPanel/spr_Badge/tx_passCurrentLevel"), Kind::Text},
      {P(kWon, "go_CongratulationsPanel/btn_OkButton"), Kind::Button},
      {"spr_Mask", Kind::Image},
      {"go_PrivacyPolicy", Kind::Node},
      {P(kPrivacy, "btn_AcceptPrivacy"), Kind::Button},
      {P(kPrivacy, "btn_ClosePrivacy"), Kind::Button},
      {P(kPrivacy, "btn_Terms"), Kind::Button},
      {P(kPrivacy, "btn_Privacy"), Kind::Button},
  };
  return list;
}

// Takes off one trailing slash and leaves other paths alone: "spr_Bg/Feet/go_StuckBanner/" becomes
// "spr_Bg/Feet/go_StuckBanner". Lookups and keys both go through it, so the two spellings of a
// node can't drift apart.
std::string Trimmed(std::string path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// A view built from the table, bound by the UI framework's loader as the merge window's view will be.
class UIMergeScreenProbeView : public UIView {
 public:
  // Filled by the callbacks from FieldAttributes, keyed as "path:component name". The nodes are
  // borrowed from the loaded screen, so the pointers are good only while that screen exists.
  std::map<std::string, eng::Node*> bound;
  std::string PrefabPath() const override { return kScreen; }
  // Turns each row of Elements() into one field for the loader. The callbacks capture this and
  // write to bound, so they must not be run after the view is gone.
  std::vector<UIFieldAttribute> FieldAttributes() override {
    std::vector<UIFieldAttribute> fields;
    for (auto& [path, kind] : Elements()) {
      const std::string p = Trimmed(path);
      const std::string key = p + ":" + KindName(kind);
      fields.push_back({key, p, KindName(kind), [this, key, kind = kind](eng::Node* child) {
                          // Returning false before touching bound keeps a node that lacks its
                          // component out of the map, so the binding test can name exactly the key
                          // that is absent.
                          if (!Has(child, kind)) return false;
                          bound[key] = child;
                          return true;
                        }});
    }
    return fields;
  }
};

class UIMergeScreenProbeWindow : public UIWindow<UIMergeScreenProbeView> {
  TM_UI_WINDOW(UIMergeScreenProbeWindow)
 public:
  static UIViewAttribute ViewAttribute() {
    return UIViewAttribute::Of<UIMergeScreenProbeView>(UILayer::Normal);
  }
};

// Each test gets a freshly loaded screen in English. The tests switch nodes on and move them, so
// none may rely on the state another one left behind.
class MergeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    UILoader::ResetForTests();
    RegisterLocalizedComponents();
    // The labels read the English table as they start.
    fs::create_directories(gametest::DataDir() / "Langs" / "en");
    // Without overwrite_existing the copy would throw as soon as the file is already there, for
    // example from the test before.
    fs::copy_file(kData / "Langs" / "en" / "content", gametest::DataDir() / "Langs" / "en" / "content",
                  fs::copy_options::overwrite_existing);
    LanguageManager::ResetForTests();
    eng::DeviceInfo::SetLanguageOverride("en");
    LanguageManager::GetOrCreate()->InitLanguage();
    window = UILoader::LoadUIWindow<UIMergeScreenProbeWindow>();
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
    // bodies may use window and screen unchecked, and TearDown has to cope with a null window.
    ASSERT_TRUE(window);
    screen = window->UIGo();
    ASSERT_TRUE(screen);
    gametest::Frame();
  }
  void TearDown() override {
    // The window is let go before the loader, the language and the game are reset, so it isn't
    // still held while what it was built from is taken down. From here on screen must not be used.
    window.reset();
    UILoader::ResetForTests();
    eng::DeviceInfo::SetLanguageOverride("");
    LanguageManager::ResetForTests();
    gametest::ResetGame();
  }
  eng::Node* N(const std::string& path) {
    // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
    // void. A path that isn't found is reported by name and null is returned.
    eng::Node* n = screen->find(Trimmed(path));
    EXPECT_TRUE(n) << path;
    return n;
  }
  // The node a tap at the middle of path reaches, as a path below the screen ("" for none).
  std::string TapAt(const std::string& path) {
    const eng::Rect r = N(path)->canvasBounds();
    // The search starts at the engine's root and not at the screen, so the answer is whatever
    // really lies on top at that point, even if it belongs to something else.
    eng::Node* hit = eng::Input::TapTarget(eng::Engine::Get().root(), {r.x + r.w / 2, r.y + r.h / 2});
    std::string out;
    // Climbs from the hit node to the screen and puts each name in front: a hit on btn_setting
    // grows from "btn_setting" to "Head/btn_setting" to "spr_Bg/Head/btn_setting". The screen's
    // own name is left out, so the result compares directly with the paths in Elements().
    for (eng::Node* n = hit; n && n != screen; n = n->parent())
      out = n->name() + (out.empty() ? "" : "/" + out);
    return out;
  }
  std::shared_ptr<UIMergeScreenProbeWindow> window;
  // Borrowed from the window; null until SetUp has loaded it.
  eng::Node* screen = nullptr;
};

TEST_F(MergeScreen, TheLoaderBindsEveryElementWithItsComponent) {
  // Checked first and printed with the log, since the loader's own messages tell more about a
  // failed binding than the list of absent keys below.
  EXPECT_EQ(gametest::ErrorCount(), 0) << ::testing::PrintToString(eng::Log::Lines());
  for (auto& [path, kind] : Elements()) {
    const std::string key = Trimmed(path) + ":" + KindName(kind);
    EXPECT_TRUE(window->View->bound.count(key)) << key;
  }
}

TEST_F(MergeScreen, TheTargetRowHasFiveBadgesAndFourConnectorsWithEveryPartAndTrigger) {
  auto* row = N("spr_Bg/Head/go_TargetProgressManager")->get<GameProgressManager>();
  ASSERT_TRUE(row);
  // Bind is called by hand before anything is read from the row. The sizes are then asserted
  // fatally, because the loops below would pass without checking a thing on empty lists.
  row->Bind();
  ASSERT_EQ(row->targets.size(), 5u);
  ASSERT_EQ(row->progresses.size(), 4u);
  for (std::size_t i = 0; i < row->targets.size(); ++i) {
    const Target& t = row->targets[i];
    EXPECT_TRUE(t.ActivationBg && t.TargetBg && t.TargetSocre) << "badge " << i;
    ASSERT_TRUE(t.ActivationAnimator) << "badge " << i;
    // Triggers are looked up by name, so a clip set that lacks "Activation" or "Stop" would
    // otherwise show up only when a badge is lit or put out.
    EXPECT_TRUE(t.ActivationAnimator->HasTrigger("Activation") && t.ActivationAnimator->HasTrigger("Stop"));
    // Only the lit badge glows.
    EXPECT_FALSE(t.ActivationBg->node()->activeSelf()) << "badge " << i;
  }
  for (std::size_t i = 0; i < row->progresses.size(); ++i) {
    // Connectors join neighbouring badges, hence one fewer than the badges: four for five.
    const Progress& p = row->progresses[i];
    EXPECT_TRUE(p.AnimatorImage) << "connector " << i;
    ASSERT_TRUE(p.ProgressAnimator) << "connector " << i;
    EXPECT_TRUE(p.ProgressAnimator->HasTrigger("Activation") && p.ProgressAnimator->HasTrigger("Stop"));
    EXPECT_FALSE(p.AnimatorImage->node()->activeSelf()) << "connector " << i;
  }
  EXPECT_EQ(row->FinishTargetSprite, "mergeui/badge_done");
}

TEST_F(MergeScreen, TheComboDisplayFindsItsPartsAndUsesTheScreensDigits) {
  auto* combo = N("spr_Bg/Body/go_BatterEffect")->get<ComboEffect>();
  ASSERT_TRUE(combo);
  combo->Bind();
  EXPECT_TRUE(combo->bg && combo->Combo && combo->NumberOfBatter && combo->one && combo->two);
  // The index is the digit itself, so numberSprites[7] has to be "mergeui/combo_7". Two entries
  // swapped in the template would show a wrong combo count without any error.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(combo->numberSprites[d], "mergeui/combo_" + std::to_string(d));
}

TEST_F(MergeScreen, TheGuideMarksStayOnWhatTheyPointAtOnEveryScreenShape) {
  // The tutorial gives the finger a mark's anchors and anchored position, so they share a parent. The
  // marks on the board move with the board, which stays in the screen's middle, and those on the buttons
  // with the buttons at the bottom: on a tall phone, a tablet and beside a phone's notch alike.
  eng::Node* finger = N("spr_Bg/Feet/go_Finger");
  eng::Node* board = N("spr_Bg/Body/go_Chessboard");
  // Canvas coordinates put nodes with different parents into one space, which is needed to compare
  // a mark under Feet with the board under Body.
  auto centre = [](const eng::Node* n) {
    const eng::Rect r = n->canvasBounds();
    return eng::Vec2{r.x + r.w / 2, r.y + r.h / 2};
  };
  // The comparisons are strict: a mark whose centre lies exactly on the button's edge doesn't
  // count as inside.
  auto inside = [&](const char* mark, const std::string& button) {
    const eng::Rect b = N(button)->canvasBounds();
    const eng::Vec2 c = centre(N(std::string("spr_Bg/Feet/") + mark));
    return c.x > b.x && c.x < b.x + b.w && c.y > b.y && c.y < b.y + b.h;
  };
  // Offset of each board mark from the board's centre. It is filled during the first pass of the
  // loop, so 1080 x 1920 has to stay the first shape in the list.
  std::map<int, eng::Vec2> fromBoard;  // at the reference shape
  for (const eng::ScreenShape& shape : {eng::ShapeFor(1080, 1920), eng::ShapeFor(1080, 2400),
                                        eng::ShapeFor(1536, 2048), eng::ShapeFor(1080, 2400, 90, 60)}) {
    eng::SetScreen(shape);
    const std::string what =
        "in a canvas of " + std::to_string(shape.canvas.x) + " x " + std::to_string(shape.canvas.y);
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(N("spr_Bg/Feet/ex_" + std::to_string(i) + "BeginnerGuide")->parent(), finger->parent()) << i;
    // Marks 1, 2 and 4 belong to the board; 3 and 5 belong to the Composition and Send buttons and
    // are checked separately below.
    for (int i : {1, 2, 4}) {
      eng::Node* mark = N("spr_Bg/Feet/ex_" + std::to_string(i) + "BeginnerGuide");
      EXPECT_TRUE(board->canvasBounds().contains(centre(mark))) << i << " " << what;
      const eng::Vec2 off = centre(mark) - centre(board);
      // emplace inserts only if the mark has no entry yet and returns the stored entry either way.
      // In the first pass a mark is thus compared with itself, and in the later ones with its
      // offset from the first shape.
      const eng::Vec2 want = fromBoard.emplace(i, off).first->second;
      EXPECT_NEAR(off.x, want.x, 1e-3f) << i << " " << what;
      EXPECT_NEAR(off.y, want.y, 1e-3f) << i << " " << what;
    }
    EXPECT_TRUE(inside("ex_3BeginnerGuide", P(kButtons, "btn_Composition"))) << what;
    EXPECT_TRUE(inside("ex_5BeginnerGuide", P(kButtons, "btn_Send"))) << what;
  }
  // The screen shape is global to the engine, so the default has to come back for the tests that
  // follow. The loop holds only non-fatal checks, so a failed one doesn't skip this line.
  eng::SetScreen({});
}

TEST_F(MergeScreen, WhatShowsAtOpening) {
  // The flags are each node's own, whatever its parents are. The ad badge sits in a banner that is
  // off, yet must be off itself, or it would appear as soon as the banner is switched on.
  const std::pair<std::string, bool> cases[] = {
      {"spr_Bg/Head/btn_backHome", true},
      {"spr_Bg/Head/btn_setting", true},
      {"spr_Bg/Head/btn_chonglai", true},
      {"spr_Bg/Head/btn_SwitchTX", true},
      {"spr_Bg/Head/btn_passCurrentLevel", false},
      {"spr_Bg/Head/go_targetScoreTip", true},
      {P(kButtons, "btn_Send"), true},
      {P(kButtons, "btn_Composition"), true},
      {P(kButtons, "btn_OrganizeBoard"), true},
      {P(kButtons, "btn_Send/go_ParticleSendBtn"), false},
      {P(kButtons, "btn_Composition/go_ParticleComposition"), false},
      {"spr_Bg/Body/go_BatterEffect", false},
      {"spr_Bg/Body/go_Good", false},
      {"spr_Bg/Body/go_Cool", false},
      {"spr_Bg/Body/go_Amazing", false},
      {"spr_Bg/Body/go_Excellen", false},
      {"spr_Bg/Feet/go_Finger", false},
      {"spr_Bg/Feet/ex_1BeginnerGuide", false},
      {"spr_Bg/Feet/ex_5BeginnerGuide", false},
      {"spr_Bg/Feet/go_guideTip", true},
      {P(kStuck, ""), false},
      {P(kStuck, "btn_StuckBanner/spr_AdBadge"), false},
      {P(kWon, ""), false},
      {"spr_Mask", false},
      {"go_PrivacyPolicy", false},
  };
  for (auto& [path, active] : cases) EXPECT_EQ(N(path)->activeSelf(), active) << path;
  // The level-won panel lies above the board and the wallet, below the privacy notice.
  auto* won = N(kWon)->get<eng::Canvas>();
  auto* privacy = N("go_PrivacyPolicy")->get<eng::Canvas>();
  ASSERT_TRUE(won && privacy);
  EXPECT_TRUE(won->overrideSorting);
  EXPECT_EQ(won->sortingLayerName, "Tip");
  // Strictly lower, so the two panels can never tie for the top place.
  EXPECT_LT(won->sortingOrder, privacy->sortingOrder);
}

// The stages build on one another. The glows, the finger and the marks stay on once shown, while
// the banner and the blocker are switched off again before the next overlay is tried. The
// level-won panel is left on, so that the last check can prove the privacy notice covers it.
TEST_F(MergeScreen, EachButtonTakesItsOwnTapsAndTheOverlaysTakeThemAll) {
  const std::vector<std::string> play = {"spr_Bg/Head/btn_backHome",       "spr_Bg/Head/btn_setting",
                                         "spr_Bg/Head/btn_chonglai",       "spr_Bg/Head/btn_SwitchTX",
                                         P(kButtons, "btn_OrganizeBoard"), P(kButtons, "btn_Send"),
                                         P(kButtons, "btn_Composition")};
  // Asking for the button's own path also proves that no label or picture inside the button takes
  // the tap in its place.
  for (auto& b : play) EXPECT_EQ(TapAt(b), b);
  // This button is off at opening, so it has to be shown before a tap can reach it.
  N("spr_Bg/Head/btn_passCurrentLevel")->setActive(true);
  EXPECT_EQ(TapAt("spr_Bg/Head/btn_passCurrentLevel"), "spr_Bg/Head/btn_passCurrentLevel");
  // The hint's glow and the tutorial's finger and marks let taps through to what they point at.
  for (const char* glow : {"btn_Send/go_ParticleSendBtn", "btn_Composition/go_ParticleComposition"})
    N(P(kButtons, glow))->setActive(true);
  N("spr_Bg/Feet/go_Finger")->setActive(true);
  N("spr_Bg/Feet/go_Finger")->rt.anchoredPosition = N("spr_Bg/Feet/ex_5BeginnerGuide")->rt.anchoredPosition;
  for (int i = 1; i <= 5; ++i) N("spr_Bg/Feet/ex_" + std::to_string(i) + "BeginnerGuide")->setActive(true);
  for (auto& b : play) EXPECT_EQ(TapAt(b), b) << "under the hint and the tutorial";

  // The stuck-board banner takes its button's taps and leaves the others theirs.
  N(kStuck)->setActive(true);
  // The badge is off in the template even when the banner shows. With it on, a tap at its middle
  // must still land on the button beneath it.
  N(P(kStuck, "btn_StuckBanner/spr_AdBadge"))->setActive(true);
  EXPECT_EQ(TapAt(P(kStuck, "btn_StuckBanner")), P(kStuck, "btn_StuckBanner"));
  EXPECT_EQ(TapAt(P(kStuck, "btn_StuckBanner/spr_AdBadge")), P(kStuck, "btn_StuckBanner"));
  for (auto& b : play) EXPECT_EQ(TapAt(b), b) << "beside the stuck-board banner";
  N(kStuck)->setActive(false);

  // The input blocker takes every tap.
  N("spr_Mask")->setActive(true);
  for (auto& b : play) EXPECT_EQ(TapAt(b), "spr_Mask") << b;
  N("spr_Mask")->setActive(false);

  // The level-won panel: only OK.
  N(kWon)->setActive(true);
  // A tap where a play button lies must end at the panel's backdrop, which shows that the backdrop
  // reaches over the header as well as over the buttons at the bottom.
  for (auto& b : play) EXPECT_EQ(TapAt(b), P(kWon, "go_CongratulationsBg")) << b;
  EXPECT_EQ(TapAt(P(kWon, "go_CongratulationsPanel/btn_OkButton")),
            P(kWon, "go_CongratulationsPanel/btn_OkButton"));

  // The privacy notice lies over everything, the level-won panel included.
  N("go_PrivacyPolicy")->setActive(true);
  for (const char* b : {"btn_AcceptPrivacy", "btn_ClosePrivacy", "btn_Terms", "btn_Privacy"})
    EXPECT_EQ(TapAt(P(kPrivacy, b)), P(kPrivacy, b));
  // Only the prefix is compared, because any part of the notice may lie at the place of the OK
  // button; what matters is that the tap doesn't get past the notice.
  EXPECT_TRUE(TapAt(P(kWon, "go_CongratulationsPanel/btn_OkButton")).starts_with("go_PrivacyPolicy/"));
}

// ---- the template's art and texts, read from the file ----

struct Label {
  // Path below the root without the root's name, the same form RuntimeLabels() uses for its keys.
  std::string path;
  nlohmann::json text;  // the node's "text" object
  bool localized = false;
  // Stays empty for a label without a LocalizedText component.
  std::string key;  // the LocalizedText key
};

// Visits a node before its children. The root is passed as an empty path and its name is dropped,
// so its child is "spr_Bg" and the grandchild "spr_Bg/Head", which is how the live screen's find()
// is asked too.
void Walk(const nlohmann::json& n, const std::string& path,
          const std::function<void(const nlohmann::json&, const std::string&)>& f) {
  f(n, path);
  if (auto it = n.find("children"); it != n.end())
    for (auto& c : *it) Walk(c, path.empty() ? c.value("name", "") : path + "/" + c.value("name", ""), f);
}

std::vector<Label> Labels(const nlohmann::json& root) {
  std::vector<Label> out;
  Walk(root, "", [&](const nlohmann::json& n, const std::string& path) {
    if (!n.contains("text")) return;
    Label l{path, n["text"], false, ""};
    for (auto& c : n.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "LocalizedText") {
        l.localized = true;
        // A component without a key of its own uses the label's text as the key, so the English
        // text written in the template then has to be a key itself.
        l.key = c.value("key", l.text.value("text", ""));
      }
    out.push_back(l);
  });
  return out;
}

// Labels the window writes itself, and the texts they can show (keys, or numbers as wide as they get).
const std::map<std::string, std::vector<std::string>>& RuntimeLabels() {
  // A bar separates the part that is looked up from a suffix that is not: "Next goal,
  // synthesize|999" is translated up to the bar and then shown with " 999" after it. Runs of nines
  // stand for numbers of that many digits. When the window learns to write a new text, it has to
  // be added here, or neither its key nor its width is checked.
  static const std::map<std::string, std::vector<std::string>> m = {
      {"spr_Bg/Head/go_Score/tmp_Score1", {"99999999"}},
      {"spr_Bg/Head/go_Score/tmp_Score2", {"99999999"}},
      {"spr_Bg/Head/go_Score/tmp_Score3", {"99999999"}},
      {"spr_Bg/Head/go_targetScoreTip/tx_tipTargetText", {"Next goal, synthesize|999"}},
      {"spr_Bg/Head/go_TargetProgressManager/Target_0/TargetSocre", {"9999"}},
      {"spr_Bg/Head/go_TargetProgressManager/Target_1/TargetSocre", {"9999"}},
      {"spr_Bg/Head/go_TargetProgressManager/Target_2/TargetSocre", {"9999"}},
      {"spr_Bg/Head/go_TargetProgressManager/Target_3/TargetSocre", {"9999"}},
      {"spr_Bg/Head/go_TargetProgressManager/Target_4/TargetSocre", {"9999"}},
      {"spr_Bg/Feet/go_guideTip/tx_guideTip",
       {"Click to select", "Click to move", "Click to combine", "Click to ADD", "Unlock new slots"}},
      {"spr_Bg/Feet/go_StuckBanner/tx_StuckBanner",
       {"No moves left on this board. Start the level again?",
        "No moves left on this board. Watch an ad to organize it?"}},
      {"spr_Bg/Feet/go_StuckBanner/btn_StuckBanner/tx_StuckAction", {"Play again", "Organize"}},
      {"spr_Bg/Feet/go_Congratulations/go_CongratulationsPanel/spr_Badge/tx_passCurrentLevel", {"9999"}},
  };
  return m;
}

std::set<std::string> Keys() {
  std::set<std::string> keys;
  // at() throws on an entry without "key", so a malformed table stops the test rather than
  // shrinking the set.
  for (auto& e : ReadJson(kData / "Langs" / "keys.json")) keys.insert(e.at("key").get<std::string>());
  return keys;
}

// Plain digits only: "9999" passes, while an empty string, "-5" and "1,000" don't.
bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(MergeScreenFile, EveryFixedLabelIsAKeyAndEveryOtherIsOneTheWindowWrites) {
  const auto root = ReadJson(kData / (std::string(kScreen) + ".json"));
  const auto keys = Keys();
  // Collects the runtime labels actually met in the template, to catch entries in RuntimeLabels()
  // whose node is gone.
  std::set<std::string> runtimeSeen;
  for (const Label& l : Labels(root)) {
    const std::string shown = l.text.value("text", "");
    if (l.localized) {
      EXPECT_TRUE(keys.count(l.key)) << l.path << ": \"" << l.key << "\" is not in keys.json";
      EXPECT_FALSE(RuntimeLabels().count(l.path))
          << l.path << " is written by the window: its key would come back";
      continue;
    }
    auto it = RuntimeLabels().find(l.path);
    // The check records the failure and the next line skips the label, because the iterator must
    // not be dereferenced when nothing was found.
    EXPECT_NE(it, RuntimeLabels().end()) << l.path << ": \"" << shown << "\" is fixed but not localized";
    if (it == RuntimeLabels().end()) continue;
    runtimeSeen.insert(l.path);
    // The template's own text shows until the window writes to the label, so it may be empty, a
    // number or a known key, but not a loose phrase.
    EXPECT_TRUE(shown.empty() || IsNumber(shown) || keys.count(shown)) << l.path << ": \"" << shown << "\"";
    for (const std::string& text : it->second) {
      // Without a bar find() returns npos and substr takes the whole text, so plain keys need no
      // case of their own.
      const std::string key = text.substr(0, text.find('|'));
      EXPECT_TRUE(IsNumber(key) || keys.count(key)) << l.path << ": \"" << key << "\" is not in keys.json";
    }
  }
  // Only paths found in RuntimeLabels() are put into the set, so equal sizes mean that every entry
  // was seen.
  EXPECT_EQ(runtimeSeen.size(), RuntimeLabels().size()) << "a runtime label is missing from the screen";
}

// Catalogue name -> texture key, over every catalogue the game loads.
std::map<std::string, std::string> Catalogue() {
  std::map<std::string, std::string> names;
  for (auto& f : fs::directory_iterator(kData / "Textures")) {
    const std::string fn = f.path().filename().string();
    // Accepts "sprites.json" itself and names such as "mergeui.sprites.json"; everything else in
    // the directory, subdirectories included, is passed over.
    if (fn != "sprites.json" && !fn.ends_with(".sprites.json")) continue;
    // Kept in a variable because items() only refers to the object: looping over the items() of a
    // temporary would read freed memory.
    const auto entries = ReadJson(f.path());
    for (auto& [name, e] : entries.items())
      if (!e.contains("glyph")) names[name] = e.value("texture", name);
  }
  return names;
}

// The key is a path below the data directory without its extension, and a drawing may be either a
// vector or a bitmap file.
bool TextureExists(const std::string& key) {
  return fs::exists(kData / (key + ".svg")) || fs::exists(kData / (key + ".png"));
}

TEST(MergeScreenFile, EverySpriteItNamesIsDrawn) {
  const auto root = ReadJson(kData / (std::string(kScreen) + ".json"));
  const auto catalogue = Catalogue();
  auto check = [&](const std::string& sprite, const std::string& where) {
    if (sprite.empty()) return;  // a plain rectangle
    auto it = catalogue.find(sprite);
    // A name that no catalogue lists is taken as a texture key in its own right, so a template may
    // name a drawing directly.
    const std::string key = it == catalogue.end() ? sprite : it->second;
    EXPECT_TRUE(TextureExists(key)) << where << ": \"" << sprite << "\" names no drawing";
  };
  Walk(root, "", [&](const nlohmann::json& n, const std::string& path) {
    for (const char* part : {"image", "particles"})
      if (n.contains(part)) check(n[part].value("sprite", ""), path);
    for (auto& c : n.value("components", nlohmann::json::array())) {
      // Sprites also hide in component settings, such as the finished badge and the combo digits,
      // which the image and particles parts above don't reach.
      if (c.contains("finishSprite")) check(c["finishSprite"].get<std::string>(), path + " finishSprite");
      for (auto& s : c.value("numberSprites", nlohmann::json::array()))
        check(s.get<std::string>(), path + " digit");
    }
  });
  // The screen's own catalogue names only its own drawings, and every one of them.
  std::set<std::string> drawn;
  for (auto& f : fs::directory_iterator(kData / "Textures" / "mergeui"))
    drawn.insert(f.path().stem().string());
  std::set<std::string> listed;
  const auto own = ReadJson(kData / "Textures" / "mergeui.sprites.json");
  for (auto& [name, e] : own.items()) {
    const std::string texture = e.value("texture", name);
    EXPECT_TRUE(texture.starts_with("Textures/mergeui/") && TextureExists(texture)) << name;
    listed.insert(texture.substr(std::string("Textures/mergeui/").size()));
  }
  // Comparing whole sets catches both directions: a drawing that no entry names, and an entry
  // whose drawing is not in the directory.
  EXPECT_EQ(listed, drawn);
}

#ifdef TM_HAVE_SDL
// The rect of every label in every language: the text drawn at its size fits it.
TEST(MergeScreenFile, EveryLabelFitsItsBoxInEveryLanguage) {
  gametest::ResetGame();
  const auto root = ReadJson(kData / (std::string(kScreen) + ".json"));
  // The template is instantiated straight from its JSON, without loader or window, as only the
  // nodes' boxes and the labels' text settings are needed here.
  auto loaded = eng::Templates::FromJson("merge screen", root);
  eng::Node* screen = eng::Templates::Instantiate(*loaded, eng::Engine::Get().root());
  gametest::Frame();
  struct Case {
    std::string path;
    std::vector<std::string> texts;  // keys, or "key|suffix"
  };
  std::vector<Case> cases;
  for (const Label& l : Labels(root)) {
    if (l.localized) cases.push_back({l.path, {l.key}});
    if (auto it = RuntimeLabels().find(l.path); it != RuntimeLabels().end())
      cases.push_back({l.path, it->second});
  }
  // Guards against an empty pass: if Labels() found next to nothing, the loops below would succeed
  // without measuring much.
  ASSERT_GT(cases.size(), 20u);
  for (const std::string& code : LanguageManager::SupportedCodes()) {
    const auto table = ReadJson(kData / "Langs" / code / "content");
    // Set before any label of this language is drawn, so that the measured sizes belong to the
    // language whose table is being read.
    eng::sdl::SetTextLanguage(code);
    for (const Case& c : cases) {
      eng::Node* n = screen->find(c.path);
      ASSERT_TRUE(n) << c.path;
      const eng::Text* t = n->get<eng::Text>();
      const eng::Rect r = n->localRect();
      for (const std::string& text : c.texts) {
        const auto bar = text.find('|');
        const std::string key = text.substr(0, bar);
        // A key that this language's table lacks is measured as the key itself.
        std::string shown = IsNumber(key) ? key : table.value(key, key);
        // For "Next goal, synthesize|999" the bar is at 21: the 21 characters before it were
        // translated above, and a space and "999" are added here.
        if (bar != std::string::npos) shown.append(" ").append(text, bar + 1);
        eng::sdl::LabelStyle st;
        st.px = static_cast<int>(t->fontSize);
        st.bold = t->bold;
        st.lineSpacing = t->lineSpacing;
        // Drawn before wrapWidth is set, so its height is that of a single line, the unit for
        // counting lines below.
        const auto line = eng::sdl::RenderLabel(shown, st);  // the text on one line
        st.wrapWidth = t->wrap ? static_cast<int>(r.w) : 0;
        auto s = eng::sdl::RenderLabel(shown, st);
        ASSERT_TRUE(s && line) << code << " " << c.path;
        const std::string where = code + " " + c.path + ": \"" + shown + "\"";
        // For a label that doesn't wrap this is the whole test of its width; for one that wraps it
        // still catches a single word too long for the box.
        EXPECT_LE(s->w, r.w) << where << " is wider than its box";
        // A box holds as many lines as fit at the label's size.
        const int lines = static_cast<int>(std::lround(static_cast<float>(s->h) / line->h));
        // A line is reckoned as 1.2 times the font size times the spacing. A box 100 high with
        // size 30 and spacing 1 gives 100 / 36 = 2.77, so room for 2 lines. The lower bound of 1
        // lets a box that is lower than this estimate still hold a single line.
        const int room = std::max(1, static_cast<int>(r.h / (t->fontSize * t->lineSpacing * 1.2f)));
        EXPECT_LE(lines, room) << where << " takes " << lines << " lines";
      }
    }
  }
  // The text language is shared by the whole process, so it goes back to English for the tests
  // that follow.
  eng::sdl::SetTextLanguage("en");
  gametest::ResetGame();
}
#endif

}  // namespace
