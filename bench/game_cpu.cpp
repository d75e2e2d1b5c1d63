// The processor time of the real game, measured from outside. Starts the built KVR4th on
// an X display (an Xvfb of its own, as the test command starts one, unless DISPLAY is set)
// in a copy of its run folder whose config.dat skips the settings program, clicks through
// it with xdotool and reads the whole process's user + system time from /proc/<pid>/stat:
// start to a visible window, the idle start menu, the start menu with the pointer on a slot
// (its highlight pulses), the deck screen, a match waiting for the player and the
// computer's turn. Each way of presenting is started in turn, round after round, so that a
// busy machine weighs on all of them alike. Run by hand:
//
//   game_cpu [--seconds S] [--rounds N] [--modes game,1] [--run DIR] [--shots DIR] [--look 0]
//
// Each screen is also looked at twice to tell whether it was still ("--look 0" leaves that
// out: ImageMagick's import can hang on a window that SDL draws through GL).
//
// A mode is what SDL_FRAMEBUFFER_ACCELERATION holds in the game's environment: "game" leaves
// it unset (the game's own choice), "0" or "1" set it, which overrides the game's hint.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;
using kvrtest::Shell;
using Clock = std::chrono::steady_clock;

void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// User + system time of the whole process (threads that ended included), in clock ticks,
// and its threads now.
struct ProcessTimes {
  long ticks = -1;
  int threads = 0;
};

ProcessTimes ReadTimes(pid_t pid) {
  ProcessTimes t;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return t;
  // The name in parentheses may hold spaces: the fields count from after its ")".
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return t;
  std::istringstream fields(line.substr(close + 2));
  std::vector<std::string> f;
  for (std::string s; fields >> s;) f.push_back(s);
  if (f.size() < 18) return t;  // f[0] is field 3 (the state)
  t.ticks = std::stol(f[11]) + std::stol(f[12]);
  t.threads = std::stoi(f[17]);
  return t;
}

const long kTicksPerSecond = ::sysconf(_SC_CLK_TCK);

class Xvfb {
 public:
  bool Start() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) return true;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid_ < 0 || number.empty()) return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// One start of the game in a fresh copy of the run folder.
class Game {
 public:
  Game(const fs::path& run, const std::string& mode)
      : folder_(fs::temp_directory_path() / "kvr_game_cpu_XXXXXX") {
    std::string name = folder_.string();
    if (!::mkdtemp(name.data())) return;
    folder_ = name;
    for (const char* sub : {"data", "wave", "midi", "resource"})
      if (fs::exists(run / sub)) fs::create_directory_symlink(run / sub, folder_ / sub);
    // The settings program skipped; every other option as it ships (music, sound off).
    const char options[6] = {1, 0, 0, 0, 0, 0};
    std::ofstream(folder_ / "config.dat", std::ios::binary).write(options, 6);
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(folder_.c_str()) != 0) ::_exit(127);
      if (mode == "game")
        ::unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
      else
        ::setenv("SDL_FRAMEBUFFER_ACCELERATION", mode.c_str(), 1);
      ::unsetenv("SDL_AUDIODRIVER");  // as a user starts it
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string program = (run / "KVR4th").string();
      ::execl(program.c_str(), "KVR4th", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0) {
      // The desktop window turns a terminate signal into its close: the game saves and ends.
      ::kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) Pause(0.05);
      if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }
  const std::string& Window() const { return window_; }

  // Waits for the game's window to be mapped; false after `limit` seconds.
  bool WaitWindow(double limit) {
    while (Since(started_) < limit) {
      if (Find()) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;
      Pause(0.002);
    }
    return false;
  }

  void Move(int x, int y) {
    Find();
    Shell("xdotool mousemove --sync --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void Click(int x, int y) {
    Move(x, y);
    Shell("xdotool click 1");
  }
  void Shot(const fs::path& file) {
    Find();
    if (!file.empty()) Shell(Import() + file.string());
  }
  std::string Import() const { return "timeout 20 import -window " + window_ + " "; }
  // The window, looked for anew each time: asked for an accelerated surface, SDL makes the
  // window again with GL, under another id. By name as well, since SDL may also make a
  // hidden window of its own to try a GL context on.
  bool Find() {
    const std::string found =
        Shell("xdotool search --all --onlyvisible --pid " + std::to_string(pid_) + " --name '^Tessmoor$'");
    const std::string id = found.substr(0, found.find('\n'));
    if (!id.empty()) window_ = id;
    return !id.empty();
  }
  // Whether two looks at the window a few frames apart show the same picture.
  bool Still() {
    Find();
    const fs::path a = folder_ / "a.rgb", b = folder_ / "b.rgb";
    Shell(Import() + a.string());
    Pause(0.3);
    Shell(Import() + b.string());
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::string sa((std::istreambuf_iterator<char>(fa)), {}),
        sb((std::istreambuf_iterator<char>(fb)), {});
    return !sa.empty() && sa == sb;
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  Clock::time_point started_;
  std::string window_;
};

// Processor time over `seconds`, in per cent of one core.
struct Load {
  double percent = -1;
  int threads = 0;
  bool still = false;
};

bool g_look = true;

Load Measure(Game& game, double seconds, bool look = true) {
  Load l;
  const ProcessTimes a = ReadTimes(game.Pid());
  const Clock::time_point t = Clock::now();
  Pause(seconds);
  const ProcessTimes b = ReadTimes(game.Pid());
  const double wall = Since(t);
  if (a.ticks < 0 || b.ticks < 0) return l;
  l.percent = 100.0 * static_cast<double>(b.ticks - a.ticks) / static_cast<double>(kTicksPerSecond) / wall;
  l.threads = b.threads;
  if (look && g_look) l.still = game.Still();
  return l;
}

// Places on the 800x600 client area, from the screens' layouts: the first deck slot of the
// menus, the deck screen's OK button, the match's end-of-step button, and spots where the
// pointer rests over nothing that moves.
constexpr int kSlotX = 260, kSlotY = 130;
constexpr int kOkX = 700, kOkY = 25;
constexpr int kEndStepX = 290, kEndStepY = 25;
constexpr int kMenuRestX = 100, kMenuRestY = 360;
constexpr int kDeckRestX = 600, kDeckRestY = 300;
constexpr int kMatchRestX = 700, kMatchRestY = 360;

struct Row {
  const char* name;
  bool load;  // a share of one core, else milliseconds
};
const Row kRows[] = {
    {"start to visible window, wall ms", false},
    {"start to visible window, cpu ms", false},
    {"idle start menu", true},
    {"start menu, pointer on a slot", true},
    {"deck screen", true},
    {"match, waiting for the player", true},
    {"the computer's turn", true},
};

using Results = std::map<std::string, std::vector<double>>;  // "mode/row" -> one value a round

void OneStart(const fs::path& run, const std::string& mode, double seconds, const fs::path& shots,
              Results& out, std::map<std::string, std::string>& notes) {
  Game game(run, mode);
  if (game.Pid() <= 0 || !game.WaitWindow(30)) {
    std::fprintf(stderr, "%s: the game showed no window\n", mode.c_str());
    return;
  }
  const double toWindow = Since(game.Started()) * 1000;
  const ProcessTimes atWindow = ReadTimes(game.Pid());
  auto put = [&](const char* row, double v) { out[mode + "/" + row].push_back(v); };
  auto note = [&](const char* row, const Load& l) {
    put(row, l.percent);
    std::string& n = notes[mode + "/" + row];
    n = std::to_string(l.threads) + " threads" + (l.still || !g_look ? "" : ", screen moving");
  };
  put(kRows[0].name, toWindow);
  put(kRows[1].name, 1000.0 * static_cast<double>(atWindow.ticks) / static_cast<double>(kTicksPerSecond));
  auto shot = [&](const char* name) {
    if (!shots.empty()) game.Shot(shots / (mode + "_" + name + ".png"));
  };

  Pause(4);  // loading, the first frames
  game.Move(kMenuRestX, kMenuRestY);
  Pause(1);
  shot("menu");
  note(kRows[2].name, Measure(game, seconds));
  game.Move(kSlotX, kSlotY);
  Pause(0.5);
  note(kRows[3].name, Measure(game, seconds / 2, false));

  game.Click(kSlotX, kSlotY);
  Pause(2);
  game.Move(kDeckRestX, kDeckRestY);
  Pause(1);
  shot("deck");
  note(kRows[4].name, Measure(game, seconds));

  game.Click(kOkX, kOkY);  // the deck accepted: the choice of the enemy deck
  Pause(2);
  game.Click(kSlotX, kSlotY);  // the first enemy: the match starts
  game.Move(kMatchRestX, kMatchRestY);
  // Banner, the timed opening draw (again if the hand held no castle), the computer's draw,
  // the castle step's banner: then the player's castle step.
  Pause(12);
  shot("match");
  note(kRows[5].name, Measure(game, seconds));

  game.Click(kEndStepX, kEndStepY);  // the castle step handed on: the computer places its castles
  game.Move(kMatchRestX, kMatchRestY);
  Pause(0.2);
  shot("computer");
  note(kRows[6].name, Measure(game, 2, false));
  Pause(1);
  shot("after_computer");
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int rounds = 1;
  std::vector<std::string> modes{"game", "1"};
  fs::path run = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "run";
  fs::path shots;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--seconds") seconds = std::stod(value);
    if (key == "--rounds") rounds = std::stoi(value);
    if (key == "--modes") modes = Split(value);
    if (key == "--run") run = value;
    if (key == "--shots") shots = value;
    if (key == "--look") g_look = value != "0";
  }
  if (!fs::exists(run / "KVR4th")) {
    std::fprintf(stderr, "no KVR4th in %s (--run DIR)\n", run.c_str());
    return 1;
  }
  if (Shell("command -v xdotool").empty() || Shell("command -v import").empty()) {
    std::fprintf(stderr, "needs xdotool and ImageMagick's import\n");
    return 1;
  }
  Xvfb xvfb;
  if (!xvfb.Start()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  if (!shots.empty()) fs::create_directories(shots);
  Results results;
  std::map<std::string, std::string> notes;
  for (int r = 0; r < rounds; ++r)
    for (const std::string& mode : modes) {
      std::fprintf(stderr, "round %d, mode %s\n", r + 1, mode.c_str());
      OneStart(run, mode, seconds, r == 0 ? shots : fs::path{}, results, notes);
    }

  std::printf("%d round(s), %.0f s a screen (the computer's turn: 2 s); medians.\n", rounds, seconds);
  std::printf("%-36s", "SDL_FRAMEBUFFER_ACCELERATION");
  for (const std::string& m : modes)
    std::printf(" | %-26s", m == "game" ? "unset (the game's choice)" : m.c_str());
  std::printf("\n");
  for (const Row& row : kRows) {
    std::printf("%-36s", row.name);
    for (const std::string& m : modes) {
      const std::string key = m + "/" + row.name;
      const double v = Median(results[key]);
      char cell[64];
      if (v < 0)
        std::snprintf(cell, sizeof cell, "-");
      else if (row.load)
        std::snprintf(cell, sizeof cell, "%.1f %% (%s)", v, notes[key].c_str());
      else
        std::snprintf(cell, sizeof cell, "%.0f", v);
      std::printf(" | %-26s", cell);
    }
    std::printf("\n");
  }
  return 0;
}
