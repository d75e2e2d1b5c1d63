#pragma once
// The headless sound service: loads only check that a file is WAV or MIDI, and every
// download, play and stop is kept with the player's number and the frame it came in.
// A segment plays until it is replaced or stopped, or the test lets it end. As with
// the desktop service, one MIDI piece plays at a time across all players.
#include <string>
#include <vector>

#include "platform/sound/sound_service.h"

namespace plat {

class RecordedSound final : public SoundService {
 public:
  // The setting-up step that is made to fail.
  enum class Failure { None, CreatePlayer, Open, DefaultPath, CreateLoader, SearchFolder };
  enum class Action { Download, Unload, Play, Stop, StopAll };
  struct Record {
    Action action;
    int player;        // in the order the players were created, from 0
    std::string file;  // as the game named it; empty for StopAll
    std::uint32_t frame;
  };

  RecordedSound();

  std::unique_ptr<SoundPlayer> CreatePlayer() override;
  std::unique_ptr<SoundLoader> CreateLoader() override;

  void Fail(Failure step);
  void FailDownloads(bool fail);
  // Stamped on every later record.
  void SetFrame(std::uint32_t frame);

  const std::vector<Record>& Records() const;
  // The records of one action, in order.
  std::vector<Record> Of(Action action) const;
  // The file the player is playing now; empty when silent.
  std::string Playing(int player) const;
  // What the player plays reaches its end.
  void Finish(int player);

 private:
  class Segment;
  class Path;
  class Player;
  class Loader;
  struct State;
  // Shared with the players and segments, which may outlive the service object.
  std::shared_ptr<State> state_;
};

}  // namespace plat
