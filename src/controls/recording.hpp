#pragma once
// A recording: collects the frame rates sent to it until its channel closes, writes them to a
// result file and reports their summary.

#include <array>
#include <string>
#include <string_view>

#include "controls/page.hpp"
#include "controls/recording_task.hpp"
#include "runtime/channel.hpp"

namespace velmora {

inline constexpr const char* kEmptyRecordingText = "空データの為、書き込みを中止しました。";
inline constexpr const char* kWrittenText = "ファイルへの書き出しを完了しました。";
inline constexpr const char* kNotWrittenText = "ファイルへの書き出しに失敗しました: ";
inline constexpr const char* kPartlyWrittenText =
    "ファイルへの書き出しが途中で失敗しました。不完全なファイルです: ";
// Every text above, which the system log shows: the font atlas bakes them from the start.
inline constexpr std::array<std::string_view, 4> kRecordingLogTexts{
    kEmptyRecordingText, kWrittenText, kNotWrittenText, kPartlyWrittenText};

// The recording's body; returns only once the channel has closed. Non-finite values are
// dropped. Without any value it writes nothing and returns kEmptyRecordingText; otherwise it
// writes the result file (with the UTF-8 byte-order mark unless `without_bom`), prints its
// quoted path and returns kWrittenText, a line break and the summary.
RecordingResult write_result_log(Receiver<double> receiver, RatingText rating,
                                 std::string target_name, bool without_bom);

// What the system log and the console say of a recording whose values were not saved whole:
// the path it concerns, quoted, and the system's reason; whether a file with part of the
// values is kept.
std::string unsaved_recording_log_line(const RecordingError& error);
std::string unsaved_recording_console_line(const RecordingError& error);

// Runs write_result_log on a thread of its own and returns its channel and handle.
RecordingTask start_recording(RatingText rating, std::string target_name, bool without_bom);

}  // namespace velmora
