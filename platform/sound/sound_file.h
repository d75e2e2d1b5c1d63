#pragma once
// What both sound services share about the files they load.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class SoundFileKind { Unknown, Wave, Midi };

// Told by the first bytes: a RIFF WAVE file or a standard MIDI file.
SoundFileKind SoundFileKindOf(const std::vector<std::uint8_t>& bytes);

// The kind of a whole file; Unknown also for a MIDI file that cannot be played whole.
SoundFileKind LoadableSoundFileKind(const std::vector<std::uint8_t>& bytes);

// The native path of a game file name under the loader's search folder.
std::string SoundFilePath(const std::string& folder, std::string_view fileName);

// True when the native path names an existing folder.
bool IsSoundFolder(const std::string& folder);

// Reads at most `limit` bytes of the file; false when it cannot be opened or read.
[[nodiscard]] bool ReadSoundFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                                 std::size_t limit);

}  // namespace plat
