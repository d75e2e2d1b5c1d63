#pragma once
// The words the card source writes its programs in, each standing for one byte
// of the skill code.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cardgen {

struct ProgramWord {
  std::string_view word;
  std::uint8_t byte;
};

// Every word, the post-hit statements by their names in the resolver's table.
const std::vector<ProgramWord>& ProgramWords();

// The byte a word stands for; nothing for a word the source does not know.
std::optional<std::uint8_t> ProgramWordByte(std::string_view word);

}  // namespace cardgen
