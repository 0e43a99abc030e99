// The toolkit's debug collector: lines for an overlay over the user interface. Its overlay is
// never switched on here, so it stays empty; the renderer draws whatever lines it is given.
#pragma once

#include <string>
#include <vector>

namespace velmora::ui {

class Debug {
 public:
  bool is_enabled() const { return enabled_; }
  void toggle() { enabled_ = !enabled_; }
  // The overlay's lines: none while the overlay is off.
  std::vector<std::string> overlay() const;

 private:
  bool enabled_ = false;
};

}  // namespace velmora::ui
