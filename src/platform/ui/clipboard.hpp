// The clipboard the text inputs copy to and paste from.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora::platform {
class Window;
}

namespace velmora::ui {

class Clipboard {
 public:
  using Reader = std::function<std::optional<std::string>()>;
  using Writer = std::function<void(const std::string&)>;

  // A clipboard that holds nothing and ignores writes.
  Clipboard() = default;
  Clipboard(Reader read, Writer write) : read_(std::move(read)), write_(std::move(write)) {}
  // The window's clipboard (the system clipboard through the window shell); the window must
  // outlive the clipboard.
  static Clipboard connect(platform::Window& window);

  std::optional<std::string> read() const { return read_ ? read_() : std::nullopt; }
  void write(const std::string& text) const {
    if (write_) write_(text);
  }

 private:
  Reader read_;
  Writer write_;
};

}  // namespace velmora::ui
