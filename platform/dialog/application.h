#pragma once
// The program object of a dialog program: one instance, built before main;
// main hands over to it with RunApplication.
namespace plat {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The program's start-up. There is no message loop beyond modal dialogs,
  // so the program ends after it whatever it returns.
  [[nodiscard]] virtual bool InitInstance() = 0;
  virtual int ExitInstance() { return 0; }

  // The instance built last and still alive, or nullptr.
  static Application* Current();
};

// Runs the current application's start-up and returns the program's exit code.
int RunApplication();

}  // namespace plat
