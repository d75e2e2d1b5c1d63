#include "game/carddata/save_journal.h"

#include <algorithm>
#include <unordered_set>

#include "game/carddata/file_part.h"
#include "platform/file_reader.h"
#include "platform/files.h"

namespace {

std::string Line(const std::string& kind, const std::string& path) { return kind + " " + path; }

// The entries of all kept names of one file: "aside <path>.unread<n>\n", no
// number for the first.
std::size_t AsideEntries(const std::string& path) {
  const std::size_t each =
      std::string(CSaveJournal::kAside).size() + 1 + path.size() + sizeof kAsideMark - 1 + 1;
  std::size_t digits = 0;
  for (int n = 2; n <= kKeptNames; ++n) digits += std::to_string(n).size();
  return kKeptNames * each + digits;
}

// The longest moved entry of one file.
std::size_t MovedEntry(const std::string& path) {
  return std::string(CSaveJournal::kMoved).size() + 1 + path.size() + sizeof kAsideMark - 1 +
         std::to_string(kKeptNames).size() + 1;
}

}  // namespace

std::size_t CSaveJournal::BoundFor(const std::vector<std::string>& playerFiles) {
  std::size_t bound = AsideEntries(kJournalPath);
  for (const std::string& path : playerFiles) bound += AsideEntries(path) + MovedEntry(path);
  if (playerFiles.size() > kSaveFileIndex)
    bound += std::string(kStart).size() + 1 + playerFiles[kSaveFileIndex].size() + 1;
  // As with a player file, nothing past the cap is read.
  return std::min(bound, kPlayerFileCap);
}

void CSaveJournal::Read() {
  lines_.clear();
  disk_.clear();
  foreign_ = unread_ = false;
  plat::FileSystem& fs = plat::GetFiles();
  plat::FileReader file(kJournalPath);
  if (!file.IsOpen()) {
    // There but not openable: a FIFO or a folder is not the game's to write over; a
    // file refused for a moment is the game's, read at a later start.
    unread_ = fs.Exists(kJournalPath) && fs.IsRegularFile(kJournalPath);
    foreign_ = fs.Exists(kJournalPath) && !unread_;
    return;
  }
  std::vector<std::uint8_t> bytes;
  const std::int64_t size = file.Size();
  const bool read = size >= 0 && file.Read(0, bound_, bytes);
  // Bytes past what was read would be lost by writing the journal back.
  foreign_ = size > static_cast<std::int64_t>(bound_);
  unread_ = !foreign_ && (!read || static_cast<std::int64_t>(bytes.size()) != size);
  if (unread_) return;
  FromText(std::string(bytes.begin(), bytes.end()));
  disk_ = Text();
}

bool CSaveJournal::Write() {
  if (foreign_ || unread_) return false;
  plat::FileSystem& fs = plat::GetFiles();
  // The folder is synced after the change, so that what this line notes is never
  // on disk before the line.
  if (lines_.empty()) {
    if (fs.Exists(kJournalPath)) {
      if (!fs.Remove(kJournalPath)) return false;
      (void)fs.SyncFolderOf(kJournalPath);
    }
    disk_.clear();
    return true;
  }
  const std::string text = Text();
  if (text.size() > bound_ || !plat::WriteFileAtomically(kJournalPath, text.data(), text.size()))
    return false;
  disk_ = text;
  return true;
}

bool CSaveJournal::Has(const std::string& kind, const std::string& path) const {
  return std::find(lines_.begin(), lines_.end(), Line(kind, path)) != lines_.end();
}

void CSaveJournal::Add(const std::string& kind, const std::string& path) {
  if (!Has(kind, path)) lines_.push_back(Line(kind, path));
}

void CSaveJournal::Remove(const std::string& kind, const std::string& path) {
  std::erase(lines_, Line(kind, path));
}

void CSaveJournal::Remove(const std::string& kind, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::unordered_set<std::string> drop;
  for (const std::string& path : paths) drop.insert(Line(kind, path));
  std::erase_if(lines_, [&](const std::string& line) { return drop.count(line) != 0; });
}

std::vector<std::string> CSaveJournal::Paths(const std::string& kind) const {
  std::vector<std::string> out;
  const std::string head = kind + " ";
  for (const std::string& line : lines_)
    if (line.size() > head.size() && line.starts_with(head)) out.push_back(line.substr(head.size()));
  return out;
}

std::string CSaveJournal::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

void CSaveJournal::FromText(const std::string& text) {
  lines_.clear();
  std::unordered_set<std::string> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && seen.insert(line).second) lines_.push_back(std::move(line));
    start = end + 1;
  }
}
