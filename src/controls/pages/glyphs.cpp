/*
 * Collects every fixed text that the three pages and the system log show, and hands each one to
 * the toolkit's glyph set so that its characters are in the font atlas. page_texts and log_texts
 * expose the two arrays as read-only spans. register_page_glyphs walks both arrays, page texts
 * first.
 */
#include "controls/pages/glyphs.hpp"

#include <array>

#include "platform/ui/font.hpp"

namespace velmora {

namespace {

// The pages pass their own literals to ui::Text, as the main page does with "記録中". A label changed
// there must be changed here too, or its new characters may be missing from the atlas.
constexpr std::array<std::string_view, 16> kPageTexts{"記録中",
                                                      "待機中",
                                                      "SysLog",
                                                      "Config",
                                                      "Main",
                                                      "Save",
                                                      "inf",
                                                      "NaN",
                                                      "0123456789.-",
                                                      "Provider: ",
                                                      "Program: ",
                                                      "Encode: ",
                                                      "上位閾値: ",
                                                      "下位閾値: ",
                                                      "数値を入力して下さい",
                                                      "UTF-8N d3d9 dxgkrnl dxgi default"};

// These are kept apart from the page texts so that log_texts covers the log alone.
// kRecordingLogTexts and the prune code's "が終了しています" repeat some of them, so a log message that
// changes must change here as well.
constexpr std::array<std::string_view, 41> kLogTexts{
    "失敗しました: ",
    "正常に行えました",
    "を正常に有効にしました",
    "を正常に無効にしました",
    "を有効にしました",
    "etwを正常に終了しました。",
    "sessionを初期化しました",
    "sessionを開始しました",
    "loggerを初期化しました",
    "providerを正常に無効にしました。",
    "traceを正常に終了しました。",
    "スレッドの同期に失敗しました。",
    "スレッドを正常に終了しました。",
    "providerの無効に失敗しました。",
    "traceの終了に失敗しました。",
    "初期化しました(ms)",
    "が終了しています",
    "このセッションの終了待ちをしています",
    "に設定しました",
    "を測定します",
    "を選択しました",
    "を送信しました",
    "ファイルへの書き出しを完了しました。",
    "ファイルへの書き出しに失敗しました: ",
    "ファイルへの書き出しが途中で失敗しました。不完全なファイルです: ",
    "上位閾値を",
    "下位閾値を",
    "他のsessionを正常に終了しました()",
    "正常:他のsessionは存在しません",
    "異常:本sessionが存在しません",
    "空データの為、書き込みを中止しました。",
    "終了メッセージを送信しました。",
    "終了メッセージ送信に失敗しました。",
    "終了処理に入ります",
    "記録中はencodeを変更できません",
    "記録中はproviderを変更できません",
    "記録中は測定対象を変更できません",
    "設定の記録に失敗しました: ",
    "設定を記録しました",
    "評価: ",
    "Avg: Min: Max: P5: P50: P95:",
};

}  // namespace

// The span views the namespace-scope array, so it stays valid for the whole program; it always
// holds 16 texts.
std::span<const std::string_view> page_texts() {
  return kPageTexts;
}

// Always holds 41 texts, backed by static storage like page_texts.
std::span<const std::string_view> log_texts() {
  return kLogTexts;
}

// Hands over 57 texts in all: the 16 page texts, then the 41 log texts.
void register_page_glyphs() {
  for (std::string_view text : kPageTexts)
    ui::add_glyphs(text);
  for (std::string_view text : kLogTexts)
    ui::add_glyphs(text);
}

}  // namespace velmora
