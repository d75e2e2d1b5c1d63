#pragma once
// Message boxes. Texts and captions arrive in code page 932.
#include <string>
#include <vector>

#include "platform/service.h"

namespace plat {

enum class BoxIcon { None, Warning, Information, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                         BoxButtons buttons) = 0;
};

// Keeps every box that was asked for and answers with a set reply.
class RecordedMessageBoxes final : public MessageBoxes {
 public:
  struct Box {
    std::string text;
    std::string caption;
    BoxIcon icon;
    BoxButtons buttons;
  };
  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override {
    shown.push_back({text, caption, icon, buttons});
    return answer;
  }
  std::vector<Box> shown;
  BoxAnswer answer = BoxAnswer::Ok;
};

template <>
MessageBoxes& ServiceSlot<MessageBoxes>::Default();

inline MessageBoxes& GetMessageBoxes() { return ServiceSlot<MessageBoxes>::Get(); }
using ScopedMessageBoxes = ScopedService<MessageBoxes>;

// The common case: one OK button.
inline BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                BoxIcon icon = BoxIcon::Warning) {
  return GetMessageBoxes().Show(text, caption, icon, BoxButtons::Ok);
}

}  // namespace plat
