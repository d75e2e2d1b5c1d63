#include "platform/dialog/application.h"

namespace plat {
namespace {

Application*& Slot() {
  static Application* current = nullptr;
  return current;
}

}  // namespace

Application::Application() { Slot() = this; }

Application::~Application() {
  if (Slot() == this) Slot() = nullptr;
}

Application* Application::Current() { return Slot(); }

int RunApplication() {
  Application* app = Application::Current();
  if (!app) return 1;
  (void)app->InitInstance();  // nothing runs after start-up but the exit, whatever it says
  return app->ExitInstance();
}

}  // namespace plat
