#pragma once
// The surroundings of a card-data test: an empty current folder, recorded
// message boxes, a scripted random generator, a manual clock and the log.
#include <string>

#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "platform/dialog/message_box.h"
#include "platform/random.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

struct CardEnv {
  TempFolder dir;
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes{&boxes};
  plat::ScriptedRandom random;
  plat::ScopedRandom useRandom{&random};
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
  CLogFile log;

  // The log's entries after its start line.
  std::string LogText() const {
    const std::string all = ReadFileBytes("log.txt");
    const std::size_t start = all.find("\r\n");
    return start == std::string::npos ? std::string() : all.substr(start + 2);
  }
  bool Logged(const std::string& piece) const { return LogText().find(piece) != std::string::npos; }
  std::string BoxTexts() const {
    std::string out;
    for (const auto& b : boxes.shown) out += b.text + "|";
    return out;
  }
};

}  // namespace kvrtest
