#include "app/TrackerManager.h"

#include <nlohmann/json.hpp>

#include "engine/util/Log.h"

void TrackerManager::SendEvent(const std::string& name) { eng::Log::Infof("tracker: event {0}", name); }

void TrackerManager::SendEvent(const std::string& name, const Parameters& parameters) {
  eng::Log::Infof("tracker: event {0} {1}", name, nlohmann::json(parameters).dump());
}
