/*
 * Writes log.txt through a stream that opens, writes and closes for each entry, under one mutex
 * shared by every object. The constructor truncates the file and then registers itself as the
 * instance that LogEntry and LogPiece reach. The destructor appends an end stamp.
 */
#include "game/engine/log_file.h"

#include "platform/clock.h"

namespace {
CLogFile* g_instance = nullptr;
const char kLogName[] = "log.txt";
}  // namespace

CLogFile::CLogFile() {
  WriteStamp("--- LOG START ---", std::ios::out | std::ios::trunc);
  g_instance = this;
}

CLogFile::~CLogFile() {
  WriteStamp("--- LOG END ---", std::ios::out | std::ios::app);
  // A later object may have taken the instance; only the current one clears it.
  if (g_instance == this) g_instance = nullptr;
}

CLogFile* CLogFile::Instance() { return g_instance; }

std::mutex& CLogFile::Lock() {
  static std::mutex lock;
  return lock;
}

namespace {
void PutText(std::ostream& out, const std::string& text) {
  for (char c : text) {
    // A CR is put before each LF.
    if (c == '\n') out.put('\r');
    out.put(c);
  }
}
}  // namespace

void CLogFile::Write(const std::string& text, bool endLine) {
  std::lock_guard<std::mutex> hold(Lock());
  // Clears the fail state that a failed open may leave, so that this open can succeed.
  clear();
  open(kLogName, std::ios::out | std::ios::app | std::ios::binary);
  if (!is_open()) return;
  PutText(*this, text);
  if (endLine) PutText(*this, "\n");
  flush();
  close();
}

void CLogFile::WriteStamp(const char* text, std::ios_base::openmode mode) {
  std::lock_guard<std::mutex> hold(Lock());
  clear();
  open(kLogName, mode | std::ios::binary);
  if (!is_open()) return;
  const plat::LocalTime t = plat::GetClock().Local();
  *this << text << "■" << t.hour << "/" << t.minute << "\r\n";
  flush();
  close();
}
