#pragma once
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "engine/store/SettingsStore.h"
#include "engine/util/Json.h"
#include "engine/util/Log.h"

// Persistent cells: one settings-store key each, with a default used while nothing is stored.

// A record stored as JSON text. Records are shared objects: Get() hands out the default record itself
// while the key is empty, so a caller that changes it and calls Set() persists the defaults with it.
template <class T>
class PrefJson {
 public:
  using Ptr = std::shared_ptr<T>;
  PrefJson(std::string key, Ptr defaultValue) : key_(std::move(key)), default_(std::move(defaultValue)) {}

  const std::string& key() const { return key_; }
  const Ptr& defaultValue() const { return default_; }
  std::function<void(const Ptr&)> onChange;

  Ptr Get() {
    std::string text = eng::SettingsStore::Get().GetString(key_, "");
    if (text.empty()) return default_;
    if (cached_) return cached_;
    bool ok = false;
    nlohmann::json j = eng::ParseOrNull(text, &ok);
    Ptr value;
    if (ok && j.is_object()) {
      try {
        value = std::make_shared<T>(j.template get<T>());
      } catch (const nlohmann::json::exception&) {
        value.reset();
      }
    }
    if (!value) return Damaged(text);
    cached_ = value;
    return cached_;
  }

  void Set(Ptr value) {
    std::string text = value ? nlohmann::ordered_json(*value).dump() : std::string();
    if (!text.empty()) {
      eng::SettingsStore::Get().SetString(key_, text);
      cached_ = value;
      if (onChange) onChange(value);
      return;
    }
    eng::SettingsStore::Get().DeleteKey(key_);
    cached_.reset();
    if (onChange) onChange(default_);
  }

 private:
  // A damaged value must not cost the player the game: keep the text aside and start from the default.
  Ptr Damaged(const std::string& text) {
    eng::Log::Errorf("prefs: \"{0}\" holds no readable record; kept as \"{0}.corrupt\", using the default",
                     key_);
    auto& store = eng::SettingsStore::Get();
    store.SetString(key_ + ".corrupt", text);
    store.DeleteKey(key_);
    cached_.reset();
    return default_;
  }

  std::string key_;
  Ptr default_;
  Ptr cached_;
};

class PrefInt {
 public:
  PrefInt(std::string key, int defaultValue) : key_(std::move(key)), default_(defaultValue) {}
  std::function<void(int)> onChange;
  int Get() const { return eng::SettingsStore::Get().GetInt(key_, default_); }
  void Set(int value) {
    eng::SettingsStore::Get().SetInt(key_, value);
    if (onChange) onChange(value);
  }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  int default_;
};

// 64-bit values do not fit the store's integers, so they are kept as decimal text.
class PrefLong {
 public:
  PrefLong(std::string key, std::int64_t defaultValue) : key_(std::move(key)), default_(defaultValue) {}
  std::function<void(std::int64_t)> onChange;
  std::int64_t Get() const {
    std::string text = eng::SettingsStore::Get().GetString(key_, std::to_string(default_));
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) {
      eng::Log::Errorf("prefs: \"{0}\" holds no decimal number (\"{1}\"), using the default", key_, text);
      return default_;
    }
    return v;
  }
  void Set(std::int64_t value) {
    eng::SettingsStore::Get().SetString(key_, std::to_string(value));
    if (onChange) onChange(value);
  }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  std::int64_t default_;
};

class PrefBool {
 public:
  PrefBool(std::string key, bool defaultValue) : key_(std::move(key)), default_(defaultValue) {}
  std::function<void(bool)> onChange;
  bool Get() const { return eng::SettingsStore::Get().GetInt(key_, default_ ? 1 : 0) == 1; }
  void Set(bool value) {
    eng::SettingsStore::Get().SetInt(key_, value ? 1 : 0);
    if (onChange) onChange(value);
  }
  const std::string& key() const { return key_; }

 private:
  std::string key_;
  bool default_;
};

// Same storage as PrefBool; a separate kind for one-way flags.
class PrefFlag : public PrefBool {
 public:
  using PrefBool::PrefBool;
};
