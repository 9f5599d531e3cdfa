/*
 * Plays sounds by id from a list loaded at Awake and keeps track of the sources it started.
 * PlaySound copies the list entry, creates a child node with a source, and files it under one-shot
 * or looping sounds. Update clears away finished one-shots, while the stop methods search both
 * lists. The user's switches reach the manager through hooks handed to UserData, which look the
 * instance up when called.
 */
#include "audio_text/SoundManager.h"

#include <iterator>

#include "engine/res/Resources.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"

namespace {
// Indexed by the enum value, so the order must follow GameAudio. The sound list spells its ids the
// same way.
constexpr const char* kAudioNames[] = {
    "ButtonClick", "composite",     "addAmount",      "ClosePop",       "BGM",         "Amazing",
    "Cool",        "Excellent",     "Good",           "Batter1",        "Batter2",     "Batter3",
    "Batter4",     "Batter5",       "ClassicLevelUp", "ClickPiece",     "Compositing", "Error",
    "Move",        "OrganizeBoard", "SendCard",       "UnlockContainer"};
// Checks the count, 21 + 1 = 22, but not the order: two swapped names would still compile and
// answer to each other's ids.
static_assert(std::size(kAudioNames) == static_cast<std::size_t>(GameAudio::UnlockContainer) + 1);

nlohmann::ordered_json IdsOf(const std::vector<PlayingSound>& list) {
  auto a = nlohmann::ordered_json::array();
  for (const auto& p : list) a.push_back(GameAudioName(p.soundInfo.gameAudio));
  return a;
}
}  // namespace

// The cast turns a negative id into a huge index, so one comparison covers both ends.
const char* GameAudioName(GameAudio id) {
  auto i = static_cast<std::size_t>(id);
  return i < std::size(kAudioNames) ? kAudioNames[i] : "?";
}

const char* SoundTypeName(SoundType type) { return type == SoundType::Music ? "Music" : "SoundEffect"; }

// The match is case-sensitive, and out is left untouched when nothing matches.
bool GameAudioFromName(const std::string& name, GameAudio* out) {
  for (std::size_t i = 0; i < std::size(kAudioNames); ++i)
    if (name == kAudioNames[i]) {
      *out = static_cast<GameAudio>(i);
      return true;
    }
  return false;
}

// Bad entries are skipped one at a time, so the rest of the list still loads. An extension is cut
// only after the last slash: "Audio/click.wav" becomes "Audio/click", while "Audio/v1.2/click"
// stays whole.
std::vector<SoundInfo> SoundManager::ReadSoundInfos(const nlohmann::json& list, const std::string& file) {
  std::vector<SoundInfo> infos;
  if (!list.is_array()) {
    eng::Log::Errorf("sound: {0} is not a list of sounds", file);
    return infos;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    // An entry that is not an object yields empty strings and so fails the id check below. Past
    // that check, e is known to be an object and can be searched directly.
    auto str = [&](const char* k) {
      auto it = e.is_object() ? e.find(k) : e.end();
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    SoundInfo info;
    std::string id = str("gameAudio"), type = str("soundType"), clip = str("audioClip");
    if (!GameAudioFromName(id, &info.gameAudio) || (type != "SoundEffect" && type != "Music")) {
      eng::Log::Errorf("sound: {0} entry {1}: unknown id or type, skipped", file, i);
      continue;
    }
    info.soundType = type == "Music" ? SoundType::Music : SoundType::SoundEffect;
    if (auto it = e.find("autoPlay"); it != e.end() && !eng::JsonReadValue(*it, info.autoPlay))
      eng::Log::Errorf("sound: {0} entry {1}: autoPlay is not true or false", file, i);
    // 1e300 does not fit a float: converting it would be undefined.
    if (float v = 0; e.find("volume") != e.end()) {
      // Zero is accepted; a negative or unreadable volume is logged and leaves the default of 1,
      // without dropping the entry.
      if (eng::JsonReadValue(*e.find("volume"), v) && v >= 0.f)
        info.volume = v;
      else
        eng::Log::Errorf("sound: {0} entry {1}: volume is not a number from 0", file, i);
    }
    // The key names the clip without its extension; the loader tries .wav and .ogg.
    if (auto dot = clip.rfind('.'); dot != std::string::npos && clip.find('/', dot) == std::string::npos)
      clip.erase(dot);
    info.audioClip = clip.empty() ? nullptr : eng::Audio::Clip(clip);
    if (!info.audioClip) {
      eng::Log::Errorf("sound: {0} entry {1} ({2}): no clip {3}, skipped", file, i, id, clip);
      continue;
    }
    infos.push_back(std::move(info));
  }
  return infos;
}

void SoundManager::Awake() {
  if (auto list = eng::Resources::Get().LoadJson(kSoundListKey))
    soundInfos = ReadSoundInfos(*list, kSoundListKey);
  else
    eng::Log::Errorf("sound: the sound list {0} is missing", kSoundListKey);
  // The hooks call Instance() instead of capturing this, so they do nothing once the manager is
  // gone.
  SoundSwitchHooks h;
  h.stopSoundEffects = [] {
    if (auto* m = Instance()) m->StopSoundsOfType(SoundType::SoundEffect);
  };
  h.playMusic = [] {
    if (auto* m = Instance()) m->PlaySound(GameAudio::BGM, true);
  };
  h.stopMusic = [] {
    if (auto* m = Instance()) m->StopSoundsOfType(SoundType::Music);
  };
  UserData::SetSoundHooks(std::move(h));
  eng::Driver::Get().RegisterState("sound", [] {
    if (auto* m = Instance()) return m->State();
    return eng::Driver::Error("no sound manager");
  });
}

bool SoundManager::SoundEffectsOn() { return UserData::SoundEffectsOn(); }
bool SoundManager::MusicOn() { return UserData::MusicOn(); }

// The pointer refers into soundInfos and is valid only until that vector changes.
const SoundInfo* SoundManager::GetSoundInfo(GameAudio gameAudio) const {
  for (const auto& info : soundInfos)
    if (info.gameAudio == gameAudio) return &info;
  return nullptr;
}

eng::AudioSource* SoundManager::CreateAudioSource(GameAudio gameAudio) {
  eng::Node* child = node()->createChild(std::string("sound_") + GameAudioName(gameAudio));
  return child->add<eng::AudioSource>();
}

// The effects switch is tested before a node is made, so a muted effect leaves nothing behind.
// Music skips the test here; Start and the switch hooks decide when it runs.
void SoundManager::PlaySound(GameAudio gameAudio, bool loop, float delay) {
  const SoundInfo* info = GetSoundInfo(gameAudio);
  if (!info) {
    eng::Log::Errorf("sound: no sound configured for {0}", GameAudioName(gameAudio));
    return;
  }
  if (info->soundType == SoundType::SoundEffect && !SoundEffectsOn()) return;
  // The entry is copied, so the record keeps its id, type and clip independently of soundInfos.
  PlayingSound playing{*info, CreateAudioSource(gameAudio), {}};
  eng::AudioSource* source = playing.audioSource;
  // The raw source pointer dies with its node. The handle reveals that, so it must be checked
  // before audioSource is used.
  playing.node = source->node()->handle();
  source->clip = info->audioClip;
  source->loop = loop;
  source->volume = 1.f;
  if (delay > 0)
    source->PlayDelayed(delay);
  else
    source->Play();
  (loop ? loopingAudioSources : playingAudioSources).push_back(std::move(playing));
  eng::Log::Infof("sound: play {0}{1}", GameAudioName(gameAudio), loop ? " (loop)" : "");
}

// The index advances only past entries that stay. With A and B matching in [A, B, C], erasing A
// moves B to index 0, where the next pass tests it.
void SoundManager::StopWhere(std::vector<PlayingSound>& list, auto&& matches) {
  for (std::size_t i = 0; i < list.size();) {
    if (!matches(list[i])) {
      ++i;
      continue;
    }
    // If the node is already gone, its source went with it and only the record is removed.
    if (eng::Node* n = list[i].node.get()) {
      list[i].audioSource->Stop();
      eng::Node::Destroy(n);
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Both lists are searched because the loop flag, not the type, decides where a sound is filed.
void SoundManager::StopSoundsOfType(SoundType type) {
  auto ofType = [type](const PlayingSound& p) { return p.soundInfo.soundType == type; };
  StopWhere(playingAudioSources, ofType);
  StopWhere(loopingAudioSources, ofType);
}

void SoundManager::StopSound(GameAudio gameAudio) {
  auto withId = [gameAudio](const PlayingSound& p) { return p.soundInfo.gameAudio == gameAudio; };
  StopWhere(playingAudioSources, withId);
  StopWhere(loopingAudioSources, withId);
}

// Starts the matching sounds as loops, so they run until stopped, even those of the effect type.
void SoundManager::PlayAutoSoundsOfType(SoundType type) {
  for (std::size_t i = 0; i < soundInfos.size(); ++i)
    if (soundInfos[i].soundType == type && soundInfos[i].autoPlay) PlaySound(soundInfos[i].gameAudio, true);
}

// Starts the music entries whether or not autoPlay is set, whereas the switch hook starts only
// BGM.
void SoundManager::Start() {
  if (!MusicOn()) return;
  // By index: PlaySound reads the list while this walks it.
  for (std::size_t i = 0; i < soundInfos.size(); ++i)
    if (soundInfos[i].soundType == SoundType::Music) PlaySound(soundInfos[i].gameAudio, true);
}

void SoundManager::Update(float) {
  // The sources are children, stepped after this node: one that ended last frame goes now.
  StopWhere(playingAudioSources,
            [](const PlayingSound& p) { return !p.node.get() || !p.audioSource->IsPlaying(); });
}

eng::Driver::Json SoundManager::State() const {
  eng::Driver::Json a;
  a["ok"] = true;
  a["effectsOn"] = SoundEffectsOn();
  a["musicOn"] = MusicOn();
  a["playing"] = IdsOf(playingAudioSources);
  a["looping"] = IdsOf(loopingAudioSources);
  return a;
}
