#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/GameMode.h"
#include "ui/UIBase.h"

// The pages sit below the game modes and the app services, so those register here what the pages may
// call: the mode windows (opened by the home page, restarted by the settings page), the toast and the
// loading overlay of the app context, the wallet overlay's opening, and the driver's board state of
// each mode.
class ModeWindows {
 public:
  using Opener = std::function<std::shared_ptr<UIBaseWindow>()>;

  // windowName is the mode window's class name, so a page can tell which mode opened it.
  static void Register(GameMode mode, std::string windowName, Opener open,
                       std::function<void()> restart = {});
  static bool Has(GameMode mode);
  // The mode's window opened and shown; none when the mode has no window (yet).
  static std::shared_ptr<UIBaseWindow> Open(GameMode mode);
  // Closes the mode's window and opens a fresh one; false when the mode cannot restart.
  static bool Restart(GameMode mode);
  // The mode whose window this is, None for any other window.
  static GameMode ModeOf(const UIBaseWindow* window);

  // The app context's toast and loading overlay; until the app registers them, calls only log.
  struct PageServices {
    std::function<void(const std::string&)> showToast;
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
  };
  static void SetPageServices(PageServices services);
  static void ShowToast(const std::string& text);
  static void ShowLoading();
  static void HideLoading();

  // The wallet overlay sits above the pages; it registers its delayed opening here. Until then the
  // home page's request only logs.
  static void SetWalletOpener(std::function<void()> openWalletDelayed);
  static void OpenWalletDelayed();

  // {"cmd":"state","of":NAME} on the driver answers what the named provider gives.
  using StateFn = std::function<nlohmann::ordered_json()>;
  static void RegisterState(const std::string& of, StateFn fn);

  // Forgets every registration (tests).
  static void ResetForTests();
};
