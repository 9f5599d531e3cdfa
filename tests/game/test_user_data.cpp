/*
 * Checks how player records are kept in SettingsStore: what is written and when, how stored text
 * is read back, and what happens to text that cannot be used. UserData sits on cells that remember
 * what they have read, so a test calls ResetForTests to act as a new run over the same store, or
 * reads the raw text to see what was really saved. The fixture pins the clock because a new
 * settings record takes its first-open time from it. The last two tests use the cells directly,
 * without the fixture, and reset the game themselves.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GameTestSupport.h"
#include "audio_text/SoundManager.h"
#include "foundation/UserData.h"

namespace {

using eng::SettingsStore;

class UserDataTest : public ::testing::Test {
 protected:
  // The clock is set after the reset and before any record is read, as the default settings record
  // picks up the time when it is made.
  void SetUp() override {
    gametest::ResetGame();
    eng::DateTime::SetOverride(1700000000);
  }
  void TearDown() override { gametest::ResetGame(); }
  // Lists what the store holds at the moment; an empty list proves that reading the defaults saved
  // nothing.
  static std::vector<std::string> Keys() {
    std::vector<std::string> k;
    for (auto& e : SettingsStore::Get().All()) k.push_back(e.key);
    return k;
  }
  // Reads the raw text and so bypasses UserData, whose answer could come from memory and not from
  // what was saved.
  static std::string Stored(const std::string& key) { return SettingsStore::Get().GetString(key); }
};

const char* kSetting = PrefsStore::kUserSettingKey;
const char* kTriple = PrefsStore::kUserCoreTripleTileKey;
const char* kClassic = PrefsStore::kGameClassicDataKey;

TEST_F(UserDataTest, FirstRunGivesTheDefaultsAndWritesNothingUntilAValueChanges) {
  EXPECT_EQ(UserData::ClassicLevel(), 0);
  EXPECT_TRUE(UserData::NeedTileTutorial());
  EXPECT_TRUE(UserData::SoundEffectsOn());
  EXPECT_TRUE(UserData::MusicOn());
  EXPECT_FALSE(UserData::VibrationOn());
  EXPECT_FALSE(UserData::HasRated());
  EXPECT_FALSE(UserData::PrivacyAccepted());
  // The time comes from the pinned clock, not from a stored value.
  EXPECT_EQ(UserData::FirstOpenTimestamp(), 1700000000);
  EXPECT_EQ(*UserData::GameClassicData(), GameClassicData::Defaults());
  EXPECT_FALSE(UserData::GameClassicData()->Containers);

  // Setting a value to what it is writes nothing.
  UserData::SetClassicLevel(0);
  UserData::SetNeedTileTutorial(true);
  UserData::SetSoundEffectsOn(true);
  UserData::SetMusicOn(true);
  UserData::SetVibrationOn(false);
  UserData::SetHasRated(false);
  // Six setters were called with the values already in force. One of them writing regardless would
  // leave a key here.
  EXPECT_EQ(Keys(), std::vector<std::string>{});

  // A change writes the whole record, defaults included, keys in their order.
  UserData::SetClassicLevel(2);
  EXPECT_EQ(Keys(), std::vector<std::string>{kTriple});
  EXPECT_EQ(Stored(kTriple), R"({"classicLevel":2,"needTutorial":true})");
  UserData::SetHasRated(true);
  // Saving one switch also stores the first-open time, which fixes it from then on.
  EXPECT_EQ(
      Stored(kSetting),
      R"({"soundEffectsOn":true,"musicOn":true,"vibrationOn":false,"firstOpenTimestamp":1700000000,)"
      R"("reservedFlag":false,"privacyAccepted":false,"hasRated":true,"reduceMotionOn":false,"deadEndHintOff":false})");
}

TEST_F(UserDataTest, PrivacyAndTheMergeRecordAreWrittenEvenWhenUnchanged) {
  // False is already the value here, yet the record is saved. That differs from the other setters,
  // which skip a value that has not changed.
  UserData::SetPrivacyAccepted(false);
  EXPECT_TRUE(SettingsStore::Get().HasKey(kSetting));
  UserData::SetGameClassicData(UserData::GameClassicData());
  // Missing map and container list are written as null and not as empty ones, so "no saved board"
  // stays distinct from a board with nothing on it.
  EXPECT_EQ(Stored(kClassic),
            R"({"ReservedFlagA":false,"ReservedFlagB":false,"BatterCount":0,"Score":0,"IsFirstGame":true,)"
            R"("ReservedCount":0,"GroupIndexMapSpriteName":null,"Containers":null,"StartTarget":5,)"
            R"("EndTarget":10,"CurrentTarget":5})");

  // A saved board: map keys as decimal strings in value order, containers and groups keys in order.
  auto board = std::make_shared<GameClassicData>();
  // The keys are given out of order on purpose. Sorted by value they come out as -1, 5, 10, while
  // sorting them as text would put "10" before "5".
  board->GroupIndexMapSpriteName = std::map<int, std::string>{{10, "p10"}, {-1, ""}, {5, "p5"}};
  // By position a container is index, type, status and groups, and a group is status, value,
  // sprite name and piece count. The second container has an empty list, which is written as []
  // and not as null.
  board->Containers = std::vector<ContainerData>{{0, 1, 2, {{1, 5, "p5", 3}}}, {1, 0, 3, {}}};
  UserData::SetGameClassicData(board);
  // The record was built empty and not from Defaults(), hence the zero targets and IsFirstGame
  // false.
  EXPECT_EQ(Stored(kClassic),
            R"({"ReservedFlagA":false,"ReservedFlagB":false,"BatterCount":0,"Score":0,"IsFirstGame":false,)"
            R"("ReservedCount":0,"GroupIndexMapSpriteName":{"-1":"","5":"p5","10":"p10"},"Containers":[)"
            R"({"Index":0,"TypeEnum":1,"StatusEnum":2,"Groups":[{"StatusEnum":1,"GroupIndex":5,)"
            R"("SpriteName":"p5","PieceCount":3}]},{"Index":1,"TypeEnum":0,"StatusEnum":3,"Groups":[]}],)"
            R"("StartTarget":0,"EndTarget":0,"CurrentTarget":0})");

  // None deletes the key; the next read is the default record again.
  auto changed = std::make_shared<GameClassicData>(GameClassicData::Defaults());
  // The score sets the record apart from the default, so the final comparison can tell a deleted
  // record from one that stayed in memory.
  changed->Score = 7;
  UserData::SetGameClassicData(changed);
  UserData::SetGameClassicData(nullptr);
  EXPECT_FALSE(SettingsStore::Get().HasKey(kClassic));
  EXPECT_EQ(*UserData::GameClassicData(), GameClassicData::Defaults());
}

TEST_F(UserDataTest, FirstOpenTimestampIsFreshEachRunUntilASettingIsSaved) {
  EXPECT_EQ(UserData::FirstOpenTimestamp(), 1700000000);
  // Forgets what was read but leaves the store alone, as a restart would. Nothing had been saved,
  // so the next read takes the time from the clock again.
  UserData::ResetForTests();
  eng::DateTime::SetOverride(1700000500);
  EXPECT_EQ(UserData::FirstOpenTimestamp(), 1700000500);
  // Changing an unrelated switch saves the whole record, and 1700000500 goes with it; the later
  // clock no longer matters.
  UserData::SetVibrationOn(true);
  UserData::ResetForTests();
  eng::DateTime::SetOverride(1700009999);
  EXPECT_EQ(UserData::FirstOpenTimestamp(), 1700000500);
  EXPECT_TRUE(UserData::VibrationOn());
}

TEST_F(UserDataTest, TheDeadEndHintIsOnUnlessTurnedOffAlsoForARecordFromBeforeTheSwitch) {
  EXPECT_TRUE(UserData::DeadEndHintOn());
  UserData::SetDeadEndHintOn(true);
  EXPECT_EQ(Keys(), std::vector<std::string>{}) << "on is what it was: nothing written";
  UserData::SetDeadEndHintOn(false);
  // The stored flag is the reverse of the setting. A key missing from an older record reads as
  // false, and because the flag says "off", false leaves the hint on.
  EXPECT_NE(Stored(kSetting).find(R"("deadEndHintOff":true)"), std::string::npos) << Stored(kSetting);
  EXPECT_FALSE(UserData::DeadEndHintOn());
  // A record written by a build without the switch lacks its key: the switch reads on.
  gametest::ResetGame();
  // Only the text in the store is changed here, after a reset, so the record is parsed anew and
  // not answered from memory.
  SettingsStore::Get().SetString(kSetting, R"({"soundEffectsOn":false,"musicOn":true,"hasRated":true})");
  EXPECT_TRUE(UserData::DeadEndHintOn());
  EXPECT_FALSE(UserData::SoundEffectsOn());
}

TEST_F(UserDataTest, StoredRecordsReadBackCaseInsensitiveWithMissingKeysAtZero) {
  // The stored name begins with a capital, while the record is written with "classicLevel";
  // matching ignores case.
  SettingsStore::Get().SetString(kTriple, R"({"ClassicLevel":4})");
  SettingsStore::Get().SetString(kSetting, "");  // empty counts as nothing stored
  // Map keys have to be decimal numbers. The entry "x" is dropped and the rest of the record is
  // kept.
  SettingsStore::Get().SetString(
      kClassic, R"({"score":12,"groupIndexMapSpriteName":{"5":"p5","x":"bad"},"containers":[)"
                R"({"index":0,"typeEnum":1,"statusEnum":2,"groups":[{"groupIndex":5,"pieceCount":3}]}],)"
                R"("startTarget":5,"endTarget":10,"currentTarget":7})");
  EXPECT_EQ(UserData::ClassicLevel(), 4);
  EXPECT_FALSE(UserData::NeedTileTutorial());  // the type's zero, not the default
  // An empty text gives the full default record, so music is on. That is not the same as a record
  // with missing keys, where the switch would read as false.
  EXPECT_TRUE(UserData::MusicOn());
  auto r = UserData::GameClassicData();
  EXPECT_EQ(r->Score, 12);
  // The key is absent, so this is false although the default record has it true.
  EXPECT_FALSE(r->IsFirstGame);
  EXPECT_EQ(r->BatterCount, 0);
  EXPECT_EQ(r->StartTarget, 5);
  EXPECT_EQ(r->CurrentTarget, 7);
  EXPECT_EQ(r->GroupIndexMapSpriteName, (std::map<int, std::string>{{5, "p5"}}));
  ASSERT_TRUE(r->Containers);
  ASSERT_EQ(r->Containers->size(), 1u);
  EXPECT_EQ((*r->Containers)[0].StatusEnum, 2);
  // The group's missing status and sprite name become 0 and an empty text.
  EXPECT_EQ((*r->Containers)[0].Groups, (std::vector<GroupData>{{0, 5, "", 3}}));
}

TEST_F(UserDataTest, DamagedRecordsAreSetAsideAndTheDefaultsUsed) {
  // Text that does not parse is one kind of damage. The other is sound JSON that is not an object:
  // a list, a number, a string or null.
  const char* damaged[] = {"not json", R"({"classicLevel":)", "[1,2]", "42", R"("text")", "null"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // Each text needs a cell that has not been read yet, and no ".corrupt" copy left from the text
    // before.
    gametest::ResetGame();
    SettingsStore::Get().SetString(kTriple, text);
    EXPECT_EQ(UserData::ClassicLevel(), 0);
    EXPECT_TRUE(UserData::NeedTileTutorial());
    // The bad text is moved, not copied: its own key is gone and the exact text lies under the
    // ".corrupt" key, so the next run does not meet the same damage again.
    EXPECT_FALSE(SettingsStore::Get().HasKey(kTriple));
    EXPECT_EQ(Stored(std::string(kTriple) + ".corrupt"), text);
    EXPECT_TRUE(gametest::Logged(std::string("ERROR: prefs: \"") + kTriple +
                                 "\" holds no readable record; kept as \"" + kTriple +
                                 ".corrupt\", using the default"));
  }
  // Play goes on: the next change stores a sound record.
  UserData::SetClassicLevel(1);
  EXPECT_EQ(Stored(kTriple), R"({"classicLevel":1,"needTutorial":true})");
}

// A merge record whose targets or values no level has would deal impossible pieces: it is set aside
// as damaged and the merge mode starts from the default record, a fresh board.
TEST_F(UserDataTest, AMergeRecordOutsideEveryLevelIsSetAsideForAFreshBoard) {
  // An unfinished piece of JSON that stops just before a group's value. The cases append the
  // value, the piece count and the closing brackets.
  const std::string board = R"("containers":[{"statusEnum":0,"groups":[{"groupIndex":)";
  // The accepted levels start at 5 or 10 and end five higher, so 7 starts none, and 1000005 shows
  // that the start also has an upper bound. The current target may run from start to end. Missing
  // keys read as zero, which is why the first record is refused for a start target of 0. The
  // largest case is built to overflow: 2147483645 plus 5 wraps to -2147483646 in 32 bits, so its
  // end would seem to fit a wrapped sum.
  const struct {
    std::string text;
    const char* why;
  } damaged[] = {
      {R"({"isFirstGame":false,"score":40})", "the start target 0 starts no level"},
      {R"({"startTarget":0,"endTarget":0,"currentTarget":0})", "the start target 0 starts no level"},
      {R"({"startTarget":-5,"endTarget":0,"currentTarget":-5})", "the start target -5 starts no level"},
      {R"({"startTarget":7,"endTarget":12,"currentTarget":7})", "the start target 7 starts no level"},
      {R"({"startTarget":2147483645,"endTarget":-2147483646,"currentTarget":2147483645})",
       "the start target 2147483645 starts no level"},
      {R"({"startTarget":1000005,"endTarget":1000010,"currentTarget":1000005})",
       "the start target 1000005 starts no level"},
      {R"({"startTarget":5,"endTarget":20,"currentTarget":5})", "the end target 20 is not the level's 10"},
      {R"({"startTarget":10,"endTarget":15,"currentTarget":9})",
       "the current target 9 lies outside the level"},
      {R"({"startTarget":10,"endTarget":15,"currentTarget":16})",
       "the current target 16 lies outside the level"},
      {R"({"startTarget":10,"endTarget":15,"currentTarget":10,)" + board + R"(5,"pieceCount":2}]}]})",
       "a piece of value 5 lies outside the level"},
      {R"({"startTarget":10,"endTarget":15,"currentTarget":10,)" + board + R"(16,"pieceCount":2}]}]})",
       "a piece of value 16 lies outside the level"},
      {R"({"startTarget":5,"endTarget":10,"currentTarget":5,)" + board + R"(-3,"pieceCount":2}]}]})",
       "a piece of value -3 lies outside the level"},
      {R"({"startTarget":5,"endTarget":10,"currentTarget":5,"groupIndexMapSpriteName":{"11":"p1"}})",
       "the colour of value 11 lies outside the level"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.text);
    gametest::ResetGame();
    SettingsStore::Get().SetString(kClassic, c.text);
    EXPECT_EQ(*UserData::GameClassicData(), GameClassicData::Defaults());
    EXPECT_FALSE(SettingsStore::Get().HasKey(kClassic));
    // Checks that the refused record was set aside unchanged, in the same way as text that cannot
    // be parsed.
    EXPECT_EQ(Stored(std::string(kClassic) + ".corrupt"), c.text);
    EXPECT_TRUE(
        gametest::Logged(std::string("ERROR: GameClassicData: the stored level is damaged (") + c.why + ")"));
  }
  // The level's edges are its own: the lowest and highest values, the last target.
  gametest::ResetGame();
  // For the level from 10 to 15 the values 6 to 15 are allowed: 5 and 16 were refused above, while
  // 6 and 15 pass here. The current target equals the end, which is also still inside.
  const std::string edges = R"({"startTarget":10,"endTarget":15,"currentTarget":15,)" + board +
                            R"(6,"pieceCount":2},{"groupIndex":15,"pieceCount":1}]}]})";
  SettingsStore::Get().SetString(kClassic, edges);
  auto r = UserData::GameClassicData();
  EXPECT_EQ(r->CurrentTarget, 15);
  ASSERT_TRUE(r->Containers);
  EXPECT_EQ((*r->Containers)[0].Groups.size(), 2u);
  // Reading an accepted record does not rewrite it: the stored text still has its own spelling of
  // the keys.
  EXPECT_EQ(Stored(kClassic), edges);
}

TEST_F(UserDataTest, RecordsSurviveARestart) {
  std::string file = (gametest::DataDir() / "restart.db").string();
  // A file left by an earlier run would let old records pass for the ones saved below.
  std::filesystem::remove(file);
  GameClassicData board = GameClassicData::Defaults();
  board.IsFirstGame = false;
  board.Score = 120;
  board.BatterCount = 3;
  board.GroupIndexMapSpriteName = std::map<int, std::string>{{5, "p5"}, {7, "p7"}};
  board.Containers = std::vector<ContainerData>{{0, 1, 2, {{0, 5, "p5", 3}, {1, 7, "p7", 2}}}, {1, 0, 3, {}}};
  board.CurrentTarget = 7;

  // Closed before the fork so that parent and child do not share one open store.
  SettingsStore::Get().Close();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first run: it saves and exits.
    bool ok = SettingsStore::Get().Open(file);
    // The child inherits the parent's memory, so cached records have to be dropped before it works
    // on the new file.
    UserData::ResetForTests();
    UserData::SetClassicLevel(3);
    UserData::SetNeedTileTutorial(false);
    UserData::SetMusicOn(false);
    UserData::SetGameClassicData(std::make_shared<GameClassicData>(board));
    SettingsStore::Get().Flush();
    SettingsStore::Get().Close();
    // _exit ends the child without running exit handlers or flushing the parent's copied output
    // buffers, and keeps it from going on into the test framework. The exit code tells whether the
    // store opened; whether the values were saved is checked by reading them back.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // The file may be opened here once the child has ended; before that its saves might be
  // unfinished.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ASSERT_TRUE(SettingsStore::Get().Open(file));
  // Forces the parent to read from the file. It has its own memory, which the child's changes did
  // not reach.
  UserData::ResetForTests();
  EXPECT_EQ(UserData::ClassicLevel(), 3);
  EXPECT_FALSE(UserData::NeedTileTutorial());
  EXPECT_FALSE(UserData::MusicOn());
  EXPECT_TRUE(UserData::SoundEffectsOn());
  EXPECT_EQ(*UserData::GameClassicData(), board);
  SettingsStore::Get().Close();
}

TEST_F(UserDataTest, SoundSwitchesActOnThePlayingSounds) {
  std::vector<std::string> calls;
  // The hooks are given in the order stop effects, play music, stop music.
  UserData::SetSoundHooks(
      {[&] { calls.push_back("stop effects"); },
       [&] { calls.push_back(std::string("play music, switch ") + (UserData::MusicOn() ? "on" : "off")); },
       [&] { calls.push_back("stop music"); }});
  UserData::SetSoundEffectsOn(false);
  UserData::SetSoundEffectsOn(true);  // turning effects on starts nothing
  UserData::SetMusicOn(false);
  UserData::SetMusicOn(true);
  UserData::SetMusicOn(true);  // no change, no second music
  // The music hook runs before the new value is in force: while the switch is being turned on,
  // MusicOn() still answers false inside it. A hook that asks MusicOn() whether to play would stay
  // silent.
  EXPECT_EQ(calls, (std::vector<std::string>{"stop effects", "stop music", "play music, switch off"}));

  // The sound manager plugs itself in when it starts.
  SoundManager* sound = SoundManager::GetOrCreate();
  // Creating the manager replaces the recording hooks set above, so from here on the switches act
  // on its lists of sounds.
  ASSERT_TRUE(sound);
  UserData::SetSoundEffectsOn(true);
  sound->PlaySound(GameAudio::ButtonClick, false);
  ASSERT_EQ(sound->playingAudioSources.size(), 1u);
  // Turning effects off drops the sound already playing and does not just block later ones.
  UserData::SetSoundEffectsOn(false);
  EXPECT_TRUE(sound->playingAudioSources.empty());
  UserData::SetMusicOn(false);
  EXPECT_TRUE(sound->loopingAudioSources.empty());
  UserData::SetMusicOn(true);
  // Turning music back on starts the background track without anyone asking the manager to play
  // it.
  ASSERT_EQ(sound->loopingAudioSources.size(), 1u);
  EXPECT_EQ(sound->loopingAudioSources[0].soundInfo.gameAudio, GameAudio::BGM);
}

TEST(PrefsCells, PlainCellsStoreTheirKindAndReportChanges) {
  // There is no fixture here, so the test has to clear the store itself, before and after.
  gametest::ResetGame();
  auto& store = SettingsStore::Get();
  std::vector<std::string> changes;

  PrefInt count("t_int", 7);
  count.onChange = [&](int v) { changes.push_back("int " + std::to_string(v)); };
  EXPECT_EQ(count.Get(), 7);
  // Set stores the value and reports it; the default above was handed out without either.
  count.Set(-3);
  EXPECT_EQ(store.GetInt("t_int"), -3);
  EXPECT_EQ(count.Get(), -3);

  PrefLong big("t_long", 5);
  big.onChange = [&](std::int64_t v) { changes.push_back("long " + std::to_string(v)); };
  EXPECT_EQ(big.Get(), 5);
  big.Set(9000000000);
  // Kept as text because 9000000000 does not fit a 32-bit integer, whose largest value is
  // 2147483647.
  EXPECT_EQ(store.GetString("t_long"), "9000000000");
  EXPECT_EQ(big.Get(), 9000000000);
  // Writes past the cell. The leading 12 is not salvaged: text that is not a number throughout
  // gives the default 5. The cell also sees the change at once, so it does not answer from memory.
  store.SetString("t_long", "12abc");
  EXPECT_EQ(big.Get(), 5);

  PrefBool on("t_bool", true);
  // This cell gets no onChange, and Set has to work without one.
  PrefFlag flag("t_flag", false);
  on.onChange = [&](bool v) { changes.push_back(std::string("bool ") + (v ? "1" : "0")); };
  EXPECT_TRUE(on.Get());
  EXPECT_FALSE(flag.Get());
  on.Set(false);
  flag.Set(true);
  // The fallback of -1 tells a stored 0 from a key that is missing.
  EXPECT_EQ(store.GetInt("t_bool", -1), 0);
  EXPECT_EQ(store.GetInt("t_flag", -1), 1);
  store.SetInt("t_flag", 2);  // only 1 reads as true
  EXPECT_FALSE(flag.Get());
  // The two direct writes to the store are not in the list: changes are reported by Set and not by
  // watching the store.
  EXPECT_EQ(changes, (std::vector<std::string>{"int -3", "long 9000000000", "bool 0"}));
  gametest::ResetGame();
}

TEST(PrefsCells, JsonCellHandsOutItsDefaultWhileEmptyAndReportsTheDefaultOnDelete) {
  gametest::ResetGame();
  // Shared pointers compare by address, so the checks below ask for this very object and not for
  // an equal record.
  auto def = std::make_shared<UserCoreTripleTile>(UserCoreTripleTile::Defaults());
  PrefJson<UserCoreTripleTile> cell("t_json", def);
  std::vector<std::shared_ptr<UserCoreTripleTile>> changes;
  cell.onChange = [&](const std::shared_ptr<UserCoreTripleTile>& v) { changes.push_back(v); };
  EXPECT_EQ(cell.Get(), def);
  auto v = std::make_shared<UserCoreTripleTile>();
  v->classicLevel = 9;
  cell.Set(v);
  EXPECT_EQ(cell.Get(), v);  // cached, not parsed again
  // Setting null deletes the key, and the listener is handed the default in place of null, so it
  // receives a usable record for a delete too.
  cell.Set(nullptr);
  EXPECT_FALSE(SettingsStore::Get().HasKey("t_json"));
  EXPECT_EQ(cell.Get(), def);
  EXPECT_EQ(changes, (std::vector<std::shared_ptr<UserCoreTripleTile>>{v, def}));
  gametest::ResetGame();
}

}  // namespace
