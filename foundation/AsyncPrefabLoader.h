#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "foundation/MonoSingleton.h"

// Loads screen templates without blocking a frame. Callers asking for one key while its load is in
// flight share that load; every completion runs on the main thread, in the order it was filed.
class AsyncPrefabLoader : public MonoSingleton<AsyncPrefabLoader> {
 public:
  static constexpr const char* kNodeName = "AsyncPrefabLoader";
  using Prefab = std::shared_ptr<const eng::Template>;
  using Completion = std::function<void(Prefab)>;

  // completion may be empty; it gets the template, or none when the resource is missing or no screen.
  void LoadAsync(const std::string& path, Completion completion);
  bool IsLoading(const std::string& key) const;

 private:
  // Shared with the resource callbacks so a load that finishes after the loader is gone still answers.
  struct State {
    std::map<std::string, bool> m_Requests;
    std::map<std::string, std::vector<Completion>> m_ReqCompletion;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
