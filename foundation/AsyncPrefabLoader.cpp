#include "foundation/AsyncPrefabLoader.h"

#include "engine/res/Resources.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"
#include "foundation/ResourcePaths.h"

namespace {

AsyncPrefabLoader::Prefab toPrefab(const std::string& key, const std::optional<std::string>& text) {
  if (!text) return nullptr;
  bool ok = false;
  nlohmann::json j = eng::ParseOrNull(*text, &ok);
  if (!ok || !j.is_object()) {
    eng::Log::Errorf("AsyncPrefabLoader: \"{0}\" is not a screen", key);
    return nullptr;
  }
  return eng::Templates::FromJson(key, std::move(j));
}

}  // namespace

void AsyncPrefabLoader::LoadAsync(const std::string& path, Completion completion) {
  // An unusable path still answers through the resource queue, so callers always hear back later.
  auto resourceKey = ToResourceKey(path);
  if (!resourceKey) eng::Log::Errorf("AsyncPrefabLoader: no resource key in \"{0}\"", path);
  std::string key = resourceKey.value_or("");
  auto& s = *state_;
  if (s.m_Requests.count(key)) {
    if (completion) s.m_ReqCompletion[key].push_back(std::move(completion));
    return;
  }
  if (completion) s.m_ReqCompletion[key].push_back(std::move(completion));
  s.m_Requests[key] = true;
  std::shared_ptr<State> state = state_;
  eng::Resources::Get().LoadTextAsync(key, [state, key](const std::optional<std::string>& text) {
    Prefab prefab = toPrefab(key, text);
    // The key is idle before the callbacks run, so one that asks for it again starts a new load.
    std::vector<Completion> waiting;
    if (auto it = state->m_ReqCompletion.find(key); it != state->m_ReqCompletion.end()) {
      waiting = std::move(it->second);
      state->m_ReqCompletion.erase(it);
    }
    state->m_Requests.erase(key);
    for (auto& done : waiting) done(prefab);
  });
}

bool AsyncPrefabLoader::IsLoading(const std::string& key) const { return state_->m_Requests.count(key) > 0; }
