#pragma once
// The X protocol's numbers that the connection, its windows and their drags
// use: event types and masks, predefined atoms, property modes, the image
// format and the few Xlib values we pass. Xlib's headers are never
// included (the library is loaded at run time), so they are spelled here once.

namespace Zerant::UI::Linux {

// Event types.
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
inline constexpr int kReparentNotify = 21;
inline constexpr int kConfigureNotify = 22;
inline constexpr int kPropertyNotify = 28;
inline constexpr int kSelectionClear = 29;
inline constexpr int kSelectionRequest = 30;
inline constexpr int kSelectionNotify = 31;
inline constexpr int kClientMessage = 33;
inline constexpr int kMappingNotify = 34;

// Event masks, one bit each.
inline constexpr long kKeyPressMask = 1L << 0;
inline constexpr long kKeyReleaseMask = 1L << 1;
inline constexpr long kButtonPressMask = 1L << 2;
inline constexpr long kButtonReleaseMask = 1L << 3;
inline constexpr long kEnterWindowMask = 1L << 4;
inline constexpr long kLeaveWindowMask = 1L << 5;
inline constexpr long kPointerMotionMask = 1L << 6;
inline constexpr long kExposureMask = 1L << 15;
inline constexpr long kStructureNotifyMask = 1L << 17;
inline constexpr long kSubstructureNotifyMask = 1L << 19;
inline constexpr long kSubstructureRedirectMask = 1L << 20;
inline constexpr long kFocusChangeMask = 1L << 21;
inline constexpr long kPropertyChangeMask = 1L << 22;

// Predefined atoms and the property type that takes any.
inline constexpr unsigned long kAnyPropertyType = 0;
inline constexpr unsigned long kXaAtom = 4;
inline constexpr unsigned long kXaCardinal = 6;
inline constexpr unsigned long kXaString = 31;

inline constexpr int kPropModeReplace = 0;
inline constexpr int kPropModeAppend = 2;

inline constexpr int kZPixmap = 2;

// Xlib's Bool.
inline constexpr int kFalse = 0;
inline constexpr int kTrue = 1;

// Input method styles and the lookup status of a buffer too small.
inline constexpr unsigned long kXimPreeditNothing = 0x0008;
inline constexpr unsigned long kXimStatusNothing = 0x0400;
inline constexpr int kXBufferOverflow = -1;

inline constexpr unsigned long kXkEscape = 0xFF1B;

}
