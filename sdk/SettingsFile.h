#pragma once
// Reading a settings file of data/settings (the build's settings, the stand-ins' tuning). Every
// field is checked on its own: a missing one takes its default quietly, a bad one (wrong kind, out of
// range) takes its default with a warning naming the file and the field. Nothing throws.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace sdk {

class SettingsFile {
 public:
  // The file's top object, or an empty object (logged when the file exists but is not an object).
  SettingsFile(const std::string& resourceKey);
  // A section of the file (an object member), or an empty one.
  SettingsFile Section(const std::string& name) const;

  double Number(const std::string& field, double def, double min, double max) const;
  // [low, high] with min <= low <= high <= max; a single number means both.
  std::pair<double, double> Range(const std::string& field, std::pair<double, double> def, double min,
                                  double max) const;
  bool Bool(const std::string& field, bool def) const;
  std::string String(const std::string& field, const std::string& def) const;
  const nlohmann::json& Json() const { return json_; }

 private:
  SettingsFile(std::string where, nlohmann::json json) : where_(std::move(where)), json_(std::move(json)) {}
  const nlohmann::json* Find(const std::string& field) const;
  void Bad(const std::string& field, const std::string& why) const;
  std::string where_;
  nlohmann::json json_;
};

// settings/services, read once per data folder: the stand-ins ask for their tuning on every call.
SettingsFile ServicesSettings();

}  // namespace sdk
