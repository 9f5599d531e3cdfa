#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "engine/core/Canvas.h"
#include "engine/core/Image.h"
#include "ui/UITypes.h"
#include "ui/UIView.h"

// Lifecycle hooks of every window; the manager calls them in a fixed order.
class UIBase {
 public:
  virtual ~UIBase() = default;
  virtual void OnCreate() {}
  virtual void OnOpen(const UIParams& uiParams) {}
  virtual void OnClose(const UIParams& uiParams) {}
  virtual void OnShow() {}
  virtual void OnHide() {}
  virtual void OnUpdate() {}
  virtual void OnDestroy() {}
};

// Where a window lives and which view it gets: each window class answers it from a static
// ViewAttribute(), e.g. `return UIViewAttribute::Of<UIHomePageView>(UILayer::Normal);`.
struct UIViewAttribute {
  UILayer Layer = UILayer::None;
  std::function<std::shared_ptr<UIView>()> UIViewType;

  template <class V>
  static UIViewAttribute Of(UILayer layer) {
    return {layer, [] { return std::shared_ptr<UIView>(std::make_shared<V>()); }};
  }
};

class UIBaseWindow : public UIBase {
 public:
  UILayer Layer = UILayer::None;
  eng::Image* CommonMask = nullptr;
  UIWindowStatus WindowStatus = UIWindowStatus::Closed;
  std::shared_ptr<UIView> BaseView;

  // The declared name of the window class (the screen name).
  virtual std::string_view TypeName() const = 0;
  // The canvas of the view's root object; none once the screen object is gone.
  eng::Canvas* RootCanvas() const;
  eng::Node* UIGo() const;

  void Show();
  void Hide();
  void Close(const UIParams& uiParams = {});
  void Open(const UIParams& uiParams = {});
  void SetView(std::shared_ptr<UIView> view);

 protected:
  // Lets a typed window pick up its view before OnCreate runs.
  virtual void AttachTypedView() {}

 private:
  eng::Canvas* rootCanvas_ = nullptr;
  eng::NodeHandle rootHandle_;
};

// A window with its own view type; View is set before OnCreate.
template <class TView>
class UIWindow : public UIBaseWindow {
 public:
  TView* View = nullptr;

 protected:
  void AttachTypedView() override;
};

// Declares a window class's name, used for its screen resource and checked by the loader:
//   class UIHomePageWindow : public UIWindow<UIHomePageView> { TM_UI_WINDOW(UIHomePageWindow) ... };
#define TM_UI_WINDOW(Type)                             \
 public:                                               \
  using Self = Type;                                   \
  static constexpr std::string_view kTypeName = #Type; \
  std::string_view TypeName() const override { return kTypeName; }

void LogWrongViewType(std::string_view window);

template <class TView>
void UIWindow<TView>::AttachTypedView() {
  View = dynamic_cast<TView*>(BaseView.get());
  if (BaseView && !View) LogWrongViewType(TypeName());
}
