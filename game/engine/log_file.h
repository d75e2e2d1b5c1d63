#pragma once
// log.txt: the plain-text trace of the run. One object exists for the whole run;
// every entry opens the file in append mode, writes, ends the line and closes it,
// so each entry is on disk at once, also when the program later dies.
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

class CLogFile : public std::ofstream {
 public:
  CLogFile();
  ~CLogFile() override;
  CLogFile(const CLogFile&) = delete;
  CLogFile& operator=(const CLogFile&) = delete;

  // The live log object, or nullptr before it is built and after it is gone.
  static CLogFile* Instance();

  // One whole entry: the pieces run together, then the line end.
  template <class... Pieces>
  void Entry(const Pieces&... pieces) {
    Write(Format(pieces...), true);
  }

  // A piece of the battle trace that the next entry continues on the same line.
  template <class... Pieces>
  void Piece(const Pieces&... pieces) {
    Write(Format(pieces...), false);
  }

 private:
  template <class... Pieces>
  static std::string Format(const Pieces&... pieces) {
    std::ostringstream text;
    (text << ... << pieces);
    return text.str();
  }
  static std::mutex& Lock();
  // Appends under the lock; every '\n' goes out as CR LF, the log's line end.
  void Write(const std::string& text, bool endLine);
  void WriteStamp(const char* text, std::ios_base::openmode mode);
};

// Writers reach the one log object through these; without one they write nothing.
template <class... Pieces>
void LogEntry(const Pieces&... pieces) {
  if (CLogFile* log = CLogFile::Instance()) log->Entry(pieces...);
}
template <class... Pieces>
void LogPiece(const Pieces&... pieces) {
  if (CLogFile* log = CLogFile::Instance()) log->Piece(pieces...);
}
