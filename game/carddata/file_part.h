#pragma once
// Reads up to maxBytes of a file from an offset, for readers of fixed records
// that must not load a whole file they did not write; and what the player files
// need to tell whether one changed and to name it kept aside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be opened. An offset past the end gives no bytes.
// fileSize, when given, receives the size of the whole file.
bool ReadFilePart(const std::string& path, std::int64_t offset, std::size_t maxBytes,
                  std::vector<std::uint8_t>& out, std::int64_t* fileSize = nullptr);

// The most the game reads of a player file. A bigger one is never bytes the game
// wrote, so it is neither read whole nor digested.
constexpr std::size_t kPlayerFileCap = 1u << 20;

// What is at a path, as far as telling a change goes: nothing, a regular file's
// size and a 64-bit digest of its bytes (so a file is compared without being
// held), a regular file past the cap with its size alone, or something that
// cannot be read, which is all one: a file not read is never taken for bytes
// the game knows.
struct FileLook {
  enum class Kind { Absent, Bytes, TooLarge, Unreadable };
  Kind kind = Kind::Absent;
  std::int64_t size = 0;
  std::uint64_t digest = 0;

  bool Present() const { return kind != Kind::Absent; }
  bool operator==(const FileLook& o) const = default;
};
FileLook LookAtFile(const std::string& path);
// The look of a file that holds these bytes.
FileLook LookOfBytes(const std::vector<std::uint8_t>& bytes);

// What a kept name adds to its file's: "<path>.unread", "<path>.unread2", ...
inline constexpr char kAsideMark[] = ".unread";
// How many kept names a file has: up to "<path>.unread999".
inline constexpr int kKeptNames = 999;
// The name to keep the file at `path` under: the first free one of its kept
// names; empty when none is.
std::string AsideNameFor(const std::string& path);
// The file whose kept name `aside` is, by the name alone; empty when it is none.
std::string KeptFileOf(const std::string& aside);
// The kept names of `path` that exist before the first free one.
std::vector<std::string> TakenAsideNames(const std::string& path);
