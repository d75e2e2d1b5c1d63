#pragma once
// The component runtime that the audio and network layers are started from. Nothing
// of ours needs an apartment, so the runtime only counts its users; tests make it refuse.
#include "platform/service.h"

namespace plat {

class ComponentRuntime {
 public:
  virtual ~ComponentRuntime() = default;
  // False when the runtime cannot be started for this thread.
  [[nodiscard]] virtual bool Initialize() = 0;
  virtual void Uninitialize() = 0;
};

class CountingComponentRuntime final : public ComponentRuntime {
 public:
  [[nodiscard]] bool Initialize() override {
    if (refuse) return false;
    ++users;
    return true;
  }
  void Uninitialize() override {
    if (users > 0) --users;
    ++uninitializeCalls;
  }
  bool refuse = false;
  int users = 0;
  int uninitializeCalls = 0;
};

template <>
ComponentRuntime& ServiceSlot<ComponentRuntime>::Default();

inline ComponentRuntime& GetComponents() { return ServiceSlot<ComponentRuntime>::Get(); }
using ScopedComponents = ScopedService<ComponentRuntime>;

}  // namespace plat
