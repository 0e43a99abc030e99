#pragma once
// The lines console_probe writes: the control panel's Japanese line and a result file's path in
// a Japanese folder, on standard output and on the error stream.

namespace velmora::probe {

inline constexpr const char* kOutLine = "終了処理に入ります";
inline constexpr const char* kErrLine = "\"C:\\記録\\logs\\log100.csv\"";

}  // namespace velmora::probe
