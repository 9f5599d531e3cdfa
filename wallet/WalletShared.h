#pragma once
#include "engine/core/Node.h"

// Small calls the wallet's screens share.
namespace wallet {

// The toast of a rewarded ad that did not pay out.
void ShowAdFailedToast();

// The element T of the first node of that name below root (root included), or null.
template <class T>
T* Part(eng::Node* root, const char* name) {
  eng::Node* n = root ? root->findDeep(name) : nullptr;
  return n ? n->get<T>() : nullptr;
}

}  // namespace wallet
