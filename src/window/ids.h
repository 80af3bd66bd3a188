// Fixed numeric ids by which handlers address the window and its controls.
#pragma once

#include <cstdint>

namespace window::ids {

inline constexpr std::int32_t MainWindow = 1375797249;
// The window addressed as a control of itself.
inline constexpr std::int32_t MainWindowSelf = 100728832;

inline constexpr std::int32_t 图形按钮2 = 369176716;    // scan button
inline constexpr std::int32_t 透明标签4 = 369176691;    // hint label
inline constexpr std::int32_t 时钟1 = 369176670;        // walking-figure timer
inline constexpr std::int32_t 图片框3 = 369176669;      // walking figure
inline constexpr std::int32_t 图形按钮1 = 369176664;    // close button
inline constexpr std::int32_t 透明标签3 = 369170579;    // file name and size
inline constexpr std::int32_t 图片框2 = 369170572;      // verdict icon
inline constexpr std::int32_t 图片框1 = 369170566;      // file icon
inline constexpr std::int32_t 透明标签2 = 369170523;    // empty, never written
inline constexpr std::int32_t 拖放对象1 = 369170517;    // drop target
inline constexpr std::int32_t 透明标签1 = 369170407;    // verdict sentence
inline constexpr std::int32_t 通用对话框1 = 369170383;  // file dialog, unused
inline constexpr std::int32_t 编辑框2 = 369170379;      // MD5 text
inline constexpr std::int32_t 编辑框1 = 369170372;      // inspected path

}  // namespace window::ids
