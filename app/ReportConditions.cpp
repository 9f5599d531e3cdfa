#include "app/ReportConditions.h"

#include "engine/util/Log.h"

bool ReportConditions::CanReport(const std::string& name) {
  eng::Log::Infof("report conditions: {0} may be reported", name);
  return true;
}
