#pragma once
// Open and save dialogs for files the user names. Texts arrive in code page 932;
// the chosen path comes back in the file system's own bytes, ready for GetFiles().
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/service.h"

namespace plat {

struct FileFilter {
  std::string name;     // shown to the user
  std::string pattern;  // "*.dec", "*.*"
};

struct FileDialogRequest {
  std::vector<FileFilter> filters;
  std::size_t selectedFilter = 0;
  std::string initialName;    // pre-filled into the name field
  std::string initialFolder;  // where the dialog opens
  bool fileMustExist = false;
  // A save dialog asks before it hands back the name of a file that exists.
  bool confirmOverwrite = false;
  // Room for the path with its 0 byte; a longer choice is not handed back.
  std::size_t pathBufferSize = 260;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // False on cancel (or when the path does not fit the request's buffer).
  [[nodiscard]] virtual bool ChooseFileToOpen(const FileDialogRequest& request, std::string& path) = 0;
  [[nodiscard]] virtual bool ChooseFileToSave(const FileDialogRequest& request, std::string& path) = 0;
};

// Answers from a script (a path, or nullopt for cancel; cancel once it runs out)
// and keeps every request.
class ScriptedFileDialogs final : public FileDialogs {
 public:
  struct Asked {
    bool save;
    FileDialogRequest request;
  };
  [[nodiscard]] bool ChooseFileToOpen(const FileDialogRequest& request, std::string& path) override {
    return Answer(false, request, path);
  }
  [[nodiscard]] bool ChooseFileToSave(const FileDialogRequest& request, std::string& path) override {
    return Answer(true, request, path);
  }
  void Push(std::optional<std::string> answer) { answers.push_back(std::move(answer)); }
  std::deque<std::optional<std::string>> answers;
  std::vector<Asked> asked;

 private:
  bool Answer(bool save, const FileDialogRequest& request, std::string& path) {
    asked.push_back({save, request});
    if (answers.empty()) return false;
    std::optional<std::string> a = std::move(answers.front());
    answers.pop_front();
    if (!a || a->size() + 1 > request.pathBufferSize) return false;
    path = *a;
    return true;
  }
};

template <>
FileDialogs& ServiceSlot<FileDialogs>::Default();

inline FileDialogs& GetFileDialogs() { return ServiceSlot<FileDialogs>::Get(); }
using ScopedFileDialogs = ScopedService<FileDialogs>;

}  // namespace plat
