#pragma once
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/loop/Engine.h"

// One scene object per service type. The first one created registers itself and lives across scene
// changes; a later one destroys its own node. Handles keep a destroyed instance from being returned.
template <class T>
class MonoSingleton : public eng::Component {
 public:
  // The registered instance, else the first live one in the scene (then registered), else none.
  static T* Instance() {
    if (T* t = Registered()) return t;
    std::vector<T*> found;
    eng::Engine::Get().root()->getInChildren(found);
    for (T* t : found)
      if (t->node() && !t->node()->isDestroyed()) {
        Remember(t);
        return t;
      }
    return nullptr;
  }

  // The instance, or a new one on its own node under the scene root.
  static T* GetOrCreate() {
    if (T* t = Instance()) return t;
    eng::Node* n = eng::Engine::Get().root()->createChild(T::kNodeName);
    return AddTo(n);
  }

  // Adds the service to a node and lets it register. When another instance is registered already the
  // node is destroyed and none is given.
  static T* AddTo(eng::Node* n) {
    if (!n) return nullptr;
    T* fresh = n->add<T>();
    if (T* other = Registered(); other && other != fresh) {
      eng::Node::Destroy(n);
      return nullptr;
    }
    Remember(fresh);
    KeepTopLevel(n);
    static_cast<MonoSingleton<T>*>(fresh)->Awake();
    return fresh;
  }

  static void DestroyInstance() {
    if (T* t = Registered()) eng::Node::Destroy(t->node());
    s_node = eng::NodeHandle();
    s_instance = nullptr;
  }

  void OnDestroy() override {
    if (s_instance == this) {
      s_instance = nullptr;
      s_node = eng::NodeHandle();
    }
  }

 protected:
  // Runs once, right after the instance registered itself.
  virtual void Awake() {}

 private:
  static T* Registered() {
    eng::Node* n = s_node.get();
    if (!s_instance || !n || n->isDestroyed()) return nullptr;
    return s_instance;
  }
  static void Remember(T* t) {
    s_instance = t;
    s_node = t->node()->handle();
  }
  // Only direct children of the scene root survive ClearScene, so the one holding the service is kept.
  static void KeepTopLevel(eng::Node* n) {
    eng::Node* root = eng::Engine::Get().root();
    while (n && n->parent() && n->parent() != root) n = n->parent();
    if (n && n->parent() == root) eng::Engine::Get().KeepAcrossScenes(n);
  }

  inline static T* s_instance = nullptr;
  inline static eng::NodeHandle s_node;
};
