#pragma once
// The X protocol's event type numbers and property modes, shared by the
// connection, its windows and their drags.

namespace Zerant::UI::Linux {

inline constexpr int kKeyPress = 2;
inline constexpr int kKeyRelease = 3;
inline constexpr int kButtonPress = 4;
inline constexpr int kButtonRelease = 5;
inline constexpr int kMotionNotify = 6;
inline constexpr int kEnterNotify = 7;
inline constexpr int kLeaveNotify = 8;
inline constexpr int kFocusIn = 9;
inline constexpr int kFocusOut = 10;
inline constexpr int kExpose = 12;
inline constexpr int kUnmapNotify = 18;
inline constexpr int kMapNotify = 19;
inline constexpr int kConfigureNotify = 22;
inline constexpr int kPropertyNotify = 28;
inline constexpr int kSelectionClear = 29;
inline constexpr int kSelectionRequest = 30;
inline constexpr int kSelectionNotify = 31;
inline constexpr int kClientMessage = 33;
inline constexpr int kMappingNotify = 34;
inline constexpr int kPropModeReplace = 0;
inline constexpr int kPropModeAppend = 2;

}
