/*
 * File helpers the sound loaders share: the kind of a file is told from its first bytes, and only
 * MIDI data is also checked whole. Paths join a native folder with a mapped game name, and reads
 * fill a byte vector up to a limit.
 */
#include "platform/sound/sound_file.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/file_reader.h"
#include "platform/paths.h"
#include "platform/sound/midi_check.h"

namespace plat {

SoundFileKind SoundFileKindOf(const std::vector<std::uint8_t>& bytes) {
  // A tag counts only when all four of its bytes are present, so an 11-byte file starting with
  // RIFF fails the WAVE test at offset 8 and is Unknown.
  auto has = [&](std::size_t at, const char* tag) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
  };
  if (has(0, "RIFF") && has(8, "WAVE")) return SoundFileKind::Wave;
  if (has(0, "MThd")) return SoundFileKind::Midi;
  return SoundFileKind::Unknown;
}

SoundFileKind LoadableSoundFileKind(const std::vector<std::uint8_t>& bytes) {
  const SoundFileKind kind = SoundFileKindOf(bytes);
  // Wave data passes on its header alone; only MIDI gets the full check.
  if (kind == SoundFileKind::Midi && CheckMidiFile(bytes.data(), bytes.size()) != MidiFault::None)
    return SoundFileKind::Unknown;
  return kind;
}

std::string SoundFilePath(const std::string& folder, std::string_view fileName) {
  // Only the game's part is mapped: a native folder may hold a real backslash.
  if (folder.empty()) return NativePath(fileName);
  std::string path = folder;
  // A folder already ending in '/' gets no second one.
  if (path.back() != '/') path += '/';
  return path + NativePath(fileName);
}

bool IsSoundFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadSoundFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t limit) {
  // Cleared first, so a failed open leaves no bytes from an earlier read.
  bytes.clear();
  FileReader file = FileReader::OfNativePath(path);
  return file.IsOpen() && file.Read(0, limit, bytes);
}

}  // namespace plat
