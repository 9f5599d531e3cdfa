// The sound manager and the localization, on the virtual clock with the silent sound backend.
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "audio_text/LanguageManager.h"
#include "audio_text/Localized.h"
#include "audio_text/SoundManager.h"
#include "engine/core/Template.h"
#include "engine/device/Device.h"
#include "engine/driver/Driver.h"

namespace {

using gametest::Frame;

// Keeps the order of the list and its repeats, so comparing the result checks which sounds are
// there, how many times and in what order.
std::vector<std::string> Ids(const std::vector<PlayingSound>& list) {
  std::vector<std::string> ids;
  ids.reserve(list.size());
  for (auto& p : list) ids.push_back(GameAudioName(p.soundInfo.gameAudio));
  return ids;
}

// Leaves the manager created but no frame run: the music has not started yet, and a test that
// needs it playing calls Frame() first.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gametest::ResetGame();
    // Null gives the silent backend; sources still keep their time on the virtual clock, which the
    // tests below measure.
    eng::Audio::SetBackend(nullptr);
    // Both switches are set here so that no test depends on their defaults.
    UserData::SetSoundEffectsOn(true);
    UserData::SetMusicOn(true);
    sound = SoundManager::GetOrCreate();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the pointer
    // without checking it.
    ASSERT_TRUE(sound);
  }
  void TearDown() override { gametest::ResetGame(); }
  SoundManager* sound = nullptr;
};

TEST_F(SoundTest, TheShippedListHasEverySoundAndTheMusicStartsOnTheFirstFrame) {
  EXPECT_EQ(sound->soundInfos.size(), 22u);
  // Walks the ids by number, so it relies on GameAudio being contiguous from 0 and on
  // UnlockContainer being its last value; an id added after that one would go unchecked.
  for (int i = 0; i <= static_cast<int>(GameAudio::UnlockContainer); ++i)
    EXPECT_TRUE(sound->GetSoundInfo(static_cast<GameAudio>(i))) << GameAudioName(static_cast<GameAudio>(i));
  EXPECT_EQ(sound->GetSoundInfo(GameAudio::BGM)->soundType, SoundType::Music);
  EXPECT_TRUE(sound->loopingAudioSources.empty());
  Frame();
  EXPECT_EQ(Ids(sound->loopingAudioSources), std::vector<std::string>{"BGM"});
  // A source lives on a child node named "sound_" plus its id; later tests look for that name to
  // see that the node has gone too.
  EXPECT_TRUE(sound->node()->find("sound_BGM"));
  Frame();
  EXPECT_EQ(sound->loopingAudioSources.size(), 1u) << "the start runs once";
}

// The switch is turned off after the manager exists but before its first frame, so this pins that
// the start reads the switch on that frame and not at creation.
TEST_F(SoundTest, NoMusicAtStartWhenTheSwitchIsOff) {
  UserData::SetMusicOn(false);
  Frame();
  EXPECT_TRUE(sound->loopingAudioSources.empty());
}

TEST_F(SoundTest, EffectsOffPlaysNothingButTheMusicSwitchStillStartsTheMusic) {
  Frame();
  UserData::SetMusicOn(false);
  UserData::SetSoundEffectsOn(false);
  sound->PlaySound(GameAudio::ButtonClick, false);
  EXPECT_TRUE(sound->playingAudioSources.empty());
  EXPECT_FALSE(sound->node()->find("sound_ButtonClick"));
  // No frame runs before the check: the manager must answer the switch within the call.
  UserData::SetMusicOn(true);
  EXPECT_EQ(Ids(sound->loopingAudioSources), std::vector<std::string>{"BGM"});
}

TEST_F(SoundTest, MusicOnTwiceIsOneSourceAndOffThenOnStartsAFreshOne) {
  Frame();
  eng::AudioSource* first = sound->loopingAudioSources.at(0).audioSource;
  eng::Engine::Get().Advance(2);
  EXPECT_GT(first->time(), 1.9f);
  // Switching on what is already on must not add a second BGM source over the first.
  UserData::SetMusicOn(true);
  EXPECT_EQ(sound->loopingAudioSources.size(), 1u);
  // Off takes the source off the list at once, so "first" is not read after this point.
  UserData::SetMusicOn(false);
  EXPECT_TRUE(sound->loopingAudioSources.empty());
  UserData::SetMusicOn(true);
  ASSERT_EQ(sound->loopingAudioSources.size(), 1u);
  // Time 0 shows a new start and not a resume from the two seconds played above.
  EXPECT_EQ(sound->loopingAudioSources[0].audioSource->time(), 0.f);
  EXPECT_TRUE(sound->loopingAudioSources[0].audioSource->loop);
}

TEST_F(SoundTest, EachTapIsItsOwnSourceRemovedTheFrameAfterItEnds) {
  const double length = sound->GetSoundInfo(GameAudio::ButtonClick)->audioClip->length;
  ASSERT_GT(length, 0.02);
  // One frame after each tap staggers the three sources, so they end on different frames and can
  // be seen leaving one by one.
  for (int i = 0; i < 3; ++i) {
    sound->PlaySound(GameAudio::ButtonClick, false);
    Frame();
  }
  EXPECT_EQ(Ids(sound->playingAudioSources),
            (std::vector<std::string>{"ButtonClick", "ButtonClick", "ButtonClick"}));
  // The first tap's source ends on the frame that passes its length and leaves on the next one.
  eng::AudioSource* first = sound->playingAudioSources[0].audioSource;
  // Three taps with one frame after each: the first tap was made three steps before now.
  const double started = eng::Engine::Get().time() - 3 * eng::Engine::kFixedDt;
  while (first->IsPlaying()) Frame();
  // A source can end only on a frame, so it may run up to one step past the clip's length; the
  // rest of the tolerance is for rounding.
  EXPECT_NEAR(eng::Engine::Get().time() - started, length, eng::Engine::kFixedDt + 1e-4);
  EXPECT_EQ(sound->playingAudioSources.size(), 3u);
  // The ended source was still listed until now, which is what let the loop above read "first";
  // this frame removes it, and the pointer must not be used again.
  Frame();
  EXPECT_EQ(sound->playingAudioSources.size(), 2u);
  eng::Engine::Get().Advance(1);
  EXPECT_TRUE(sound->playingAudioSources.empty());
  EXPECT_FALSE(sound->node()->find("sound_ButtonClick"));
}

TEST_F(SoundTest, TheFirstEntryOfAnIdWinsAndAnUnknownIdPlaysNothing) {
  // Mixes a repeated id, an unknown id, a clip that is not there, an unknown sound type and an
  // entry that is not an object; reading must get past them all, and two of the six entries
  // remain.
  auto list = nlohmann::json::parse(R"([
    {"gameAudio":"Move","audioClip":"Audio/Move.wav","soundType":"SoundEffect"},
    {"gameAudio":"Move","audioClip":"Audio/Error.wav","soundType":"Music"},
    {"gameAudio":"Nope","audioClip":"Audio/Move.wav","soundType":"SoundEffect"},
    {"gameAudio":"Good","audioClip":"Audio/missing","soundType":"SoundEffect"},
    {"gameAudio":"Cool","audioClip":"Audio/Cool.wav","soundType":"Loud"},
    7
  ])");
  // Swapped in on the live manager: PlaySound looks ids up in this list at the time of the call.
  sound->soundInfos = SoundManager::ReadSoundInfos(list, "fixture");
  ASSERT_EQ(sound->soundInfos.size(), 2u);
  EXPECT_EQ(sound->GetSoundInfo(GameAudio::Move)->soundType, SoundType::SoundEffect);
  sound->PlaySound(GameAudio::Move, false);
  EXPECT_EQ(sound->playingAudioSources.at(0).audioSource->clip->name, "Audio/Move");
  // Empties the log so the check below sees just what playing Good writes.
  eng::Log::TakeLines();
  sound->PlaySound(GameAudio::Good, false);
  EXPECT_TRUE(gametest::Logged("ERROR: sound: no sound configured for Good"));
  EXPECT_EQ(sound->playingAudioSources.size(), 1u);
}

// The flag of PlaySound picks the list: true puts the source in loopingAudioSources, false in
// playingAudioSources. The last argument is a delay in seconds.
TEST_F(SoundTest, StopsByIdAndByTypeTreatBothListsAndADelayedSoundCountsAsPlaying) {
  Frame();
  sound->PlaySound(GameAudio::Move, false, 0.5f);
  sound->PlaySound(GameAudio::Move, true);
  sound->PlaySound(GameAudio::Error, false);
  EXPECT_TRUE(sound->playingAudioSources.at(0).audioSource->IsDelayed());
  // The per-frame removal of ended sources must not take the delayed Move, which is silent but
  // still due to play.
  Frame();
  EXPECT_EQ(Ids(sound->playingAudioSources), (std::vector<std::string>{"Move", "Error"}));
  // Move is in both lists here, once delayed and once looping, and one call removes both while
  // Error and BGM stay.
  sound->StopSound(GameAudio::Move);
  EXPECT_EQ(Ids(sound->playingAudioSources), std::vector<std::string>{"Error"});
  EXPECT_EQ(Ids(sound->loopingAudioSources), std::vector<std::string>{"BGM"});
  sound->StopSoundsOfType(SoundType::SoundEffect);
  EXPECT_TRUE(sound->playingAudioSources.empty());
  sound->StopSoundsOfType(SoundType::Music);
  EXPECT_TRUE(sound->loopingAudioSources.empty());
  // Starts the music within the call, although the start on the first frame has already been used
  // up.
  sound->PlayAutoSoundsOfType(SoundType::Music);
  EXPECT_EQ(Ids(sound->loopingAudioSources), std::vector<std::string>{"BGM"});
}

TEST_F(SoundTest, TheDriverReadsWhatPlays) {
  Frame();
  sound->PlaySound(GameAudio::ClickPiece, false);
  auto answer = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"sound"})"));
  // The whole text can be compared because nlohmann::json writes object keys in sorted order.
  EXPECT_EQ(answer.dump(),
            R"({"effectsOn":true,"looping":["BGM"],"musicOn":true,"ok":true,"playing":["ClickPiece"]})");
}

// ---- localization ----

class LanguageTest : public ::testing::Test {
 protected:
  // Writes tables for fu and ja and one ja image, title, before the manager is created; other
  // languages and images serve as the missing cases.
  void SetUp() override {
    gametest::ResetGame();
    LanguageManager::ResetForTests();
    gametest::WriteFile(gametest::DataDir() / "Langs" / "fu" / "content", R"({"Level":"Taso","$":"€"})");
    gametest::WriteFile(gametest::DataDir() / "Langs" / "ja" / "content", R"({"Level":"レベル"})");
    gametest::WriteFile(gametest::DataDir() / "Textures" / "LangImages" / "ja" / "title.svg", "<svg/>");
    manager = LanguageManager::GetOrCreate();
  }
  // The language override and the manager's static state outlive the fixture, so they are undone
  // here or they would leak into the next test.
  void TearDown() override {
    eng::DeviceInfo::SetLanguageOverride("");
    LanguageManager::ResetForTests();
    gametest::ResetGame();
  }
  // The override must be set before InitLanguage, which reads it. Can be called again within a
  // test to change the language.
  std::string Init(const std::string& systemLanguage) {
    eng::DeviceInfo::SetLanguageOverride(systemLanguage);
    manager->InitLanguage();
    return LanguageManager::CurrentLanguage;
  }
  LanguageManager* manager = nullptr;
};

TEST_F(LanguageTest, TheDesktopLanguagePicksTheGamesCode) {
  // The region decides for Chinese: zh-CN gives zh-Hans-CN, while zh-TW and zh-HK give zh-Hant-HK.
  // For pt-BR it is dropped. The game's own codes, such as ur_PK and Hindi, come back unchanged,
  // and an unknown language gives en.
  const std::pair<const char*, const char*> cases[] = {
      {"fi-FI", "fu"},         {"eu-ES", "en"},         {"sr-RS", "en"},
      {"nb-NO", "nn"},         {"id-ID", "id"},         {"zh-CN", "zh-Hans-CN"},
      {"zh-TW", "zh-Hant-HK"}, {"zh-HK", "zh-Hant-HK"}, {"hi-IN", "Hindi"},
      {"fil-PH", "fil"},       {"tl", "fil"},           {"ur-PK", "ur_PK"},
      {"bn-BD", "bn"},         {"my-MM", "my"},         {"ms-MY", "ms"},
      {"fa-IR", "fa"},         {"sw-KE", "sw"},         {"xx", "en"},
      {"pt-BR", "pt"},         {"ar-EG", "ar"},         {"zh-Hans-CN", "zh-Hans-CN"},
      {"ur_PK", "ur_PK"},      {"Hindi", "Hindi"},      {"fu", "fu"}};
  for (auto& [system, code] : cases) EXPECT_EQ(Init(system), code) << system;
  EXPECT_EQ(LanguageManager::m_SupportLanguages.size(), 41u);
  EXPECT_EQ(LanguageManager::RTL, (std::vector<std::string>{"ar", "he", "ur_PK", "fa"}));
}

TEST_F(LanguageTest, TheTableOfTheCodeIsLoadedAndEveryMissLogsAndFallsBack) {
  EXPECT_EQ(Init("fi-FI"), "fu");
  EXPECT_EQ(LanguageManager::GetText("Level"), "Taso");
  EXPECT_EQ(LanguageManager::GetText("$"), "€");
  eng::Log::TakeLines();
  EXPECT_EQ(LanguageManager::GetText("Hard"), "Hard");
  EXPECT_EQ(LanguageManager::GetText("Hard", "Difficile"), "Difficile");
  EXPECT_TRUE(gametest::Logged("ERROR: Cannot Find Hard MultiLanguage Text"));
  // Hard was missed twice above but is listed once.
  EXPECT_EQ(LanguageManager::MissingKeys(), std::vector<std::string>{"Hard"});
  EXPECT_FALSE(LanguageManager::IsEnglish());
  EXPECT_EQ(eng::TextSettings::Language(), "fu");

  // No table: one error, and the keys show.
  eng::Log::TakeLines();
  EXPECT_EQ(Init("de-DE"), "de");
  EXPECT_TRUE(gametest::Logged("ERROR: 本地多语言文本资源丢失"));
  // The fu table had "Taso" for this key, so getting the key back shows that a failed load does
  // not leave the previous table in place.
  EXPECT_EQ(LanguageManager::GetText("Level"), "Level");
  EXPECT_EQ(LanguageManager::GetText("$"), "$");
  auto answer = nlohmann::json::parse(eng::Driver::Get().HandleLine(R"({"cmd":"state","of":"language"})"));
  EXPECT_EQ(answer["current"], "de");
  // The list outlives the change of language and keeps the order of the first misses: Hard from
  // fu, then Level and $ from de.
  EXPECT_EQ(answer["missing"], (nlohmann::json{"Hard", "Level", "$"}));
}

// The words a language's lines must not break inside reach the text layer with the language; a list
// that is not one is logged and gives none.
TEST_F(LanguageTest, TheLanguagesUnbrokenWordsGoToTheTextLayerWithIt) {
  // The 7 is not a string and is skipped; the words around it are kept.
  gametest::WriteFile(gametest::DataDir() / "Langs" / "ja" / "words", R"(["受け取", 7, "落ち着"])");
  gametest::WriteFile(gametest::DataDir() / "Langs" / "fu" / "words", R"({"not": "a list"})");
  std::vector<std::string> seen;
  // Declared after "seen", so it is destroyed first, and the listener tied to it does not outlive
  // the vector it writes to.
  eng::LifeToken listening;
  eng::TextSettings::LanguageChanged().Add(
      [&](const std::string&) { seen = eng::TextSettings::UnbrokenWords(); }, listening);
  EXPECT_EQ(Init("ja"), "ja");
  EXPECT_EQ(seen, (std::vector<std::string>{"受け取", "落ち着"})) << "set before the listeners hear of it";
  eng::Log::TakeLines();
  EXPECT_EQ(Init("fi-FI"), "fu");
  // The words of ja must not linger when the next language's file is refused.
  EXPECT_TRUE(eng::TextSettings::UnbrokenWords().empty());
  EXPECT_TRUE(gametest::Logged("ERROR: Langs/fu/words is not a list of words"));
  EXPECT_EQ(Init("de-DE"), "de");
  EXPECT_TRUE(eng::TextSettings::UnbrokenWords().empty()) << "no file, no words";
}

TEST_F(LanguageTest, LabelsFollowTheLanguageWhenTheyStartAndWhenShownAgain) {
  Init("ja");
  // A LocalizedText without a key uses its own text as the key, and a given key wins over the
  // text, so "x" never shows. LocalizedImage looks for the sprite's last name in the language's
  // image folder: ja has title but not other, which keeps its sprite.
  auto t = eng::Templates::FromJson("probe", nlohmann::json::parse(R"({
    "name": "screen", "children": [
      {"name": "title", "text": {"text": "Level"}, "components": [{"type": "LocalizedText"}]},
      {"name": "keyed", "text": {"text": "x"}, "components": [{"type": "LocalizedText", "key": "Level"}]},
      {"name": "affix", "text": {}, "components": [{"type": "LocalizedAffixText", "key": "Level", "prefix": "[", "suffix": "]"}]},
      {"name": "logo", "image": {"sprite": "Textures/ui/title"}, "components": [{"type": "LocalizedImage"}]},
      {"name": "other", "image": {"sprite": "Textures/ui/other"}, "components": [{"type": "LocalizedImage"}]}
    ]})"));
  eng::Node* screen = eng::Templates::Instantiate(*t, eng::Engine::Get().root());
  auto text = [&](const char* n) { return screen->find(n)->get<eng::Text>()->text; };
  // The components translate when they start, which takes a frame after the template is
  // instantiated.
  Frame();
  EXPECT_EQ(text("title"), "レベル");
  EXPECT_EQ(text("keyed"), "レベル");
  EXPECT_EQ(text("affix"), "[レベル]");
  EXPECT_EQ(screen->find("logo")->get<eng::Image>()->sprite, "Textures/LangImages/ja/title");
  EXPECT_EQ(screen->find("other")->get<eng::Image>()->sprite, "Textures/ui/other");

  // Shown again after the table changed: the label follows.
  screen->setActive(false);
  // Changes the table directly, with no language change announced, so the labels keep their old
  // text until they are shown again.
  LanguageManager::m_LangDict["Level"] = "段階";
  EXPECT_EQ(text("title"), "レベル");
  screen->setActive(true);
  // The label reads レベル by now, so finding the new word shows that it kept "Level" as its key
  // instead of looking up its current text.
  EXPECT_EQ(text("title"), "段階");
  EXPECT_EQ(text("affix"), "[段階]");
}

}  // namespace
