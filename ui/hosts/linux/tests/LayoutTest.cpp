// Our declarations of what crosses to the display libraries by value,
// against the libraries' own headers. Only this test includes them.
#include "ui/hosts/linux/Bibliotheken.h"

#include <gtest/gtest.h>

// Last: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <wayland-cursor.h>
#include <X11/extensions/XShm.h>
#include <X11/Xcursor/Xcursor.h>
#include <wayland-util.h>

#include <cstddef>

namespace L = Zerant::UI::Linux;

// The field must have the same name on both sides; pairs that differ are written out below. The
// text names the culprit, for example "L::WlMessage.signature".
#define ZERANT_GLEICH(unsere, ihre, feld) \
    static_assert(offsetof(unsere, feld) == offsetof(ihre, feld), #unsere "." #feld)

// The pattern for the whole list: the size shows a missing or extra field, and the offset of a
// later field confirms the space taken by those before it. Both are decided at compile time, so a
// mismatch stops the build.
static_assert(sizeof(L::WlMessage) == sizeof(wl_message));
ZERANT_GLEICH(L::WlMessage, wl_message, signature);
ZERANT_GLEICH(L::WlMessage, wl_message, types);
static_assert(sizeof(L::WlInterface) == sizeof(wl_interface));
ZERANT_GLEICH(L::WlInterface, wl_interface, version);
ZERANT_GLEICH(L::WlInterface, wl_interface, method_count);
ZERANT_GLEICH(L::WlInterface, wl_interface, methods);
ZERANT_GLEICH(L::WlInterface, wl_interface, event_count);
ZERANT_GLEICH(L::WlInterface, wl_interface, events);

// A union, whose members all start at 0, so the size is all there is to compare.
static_assert(sizeof(L::WlArgument) == sizeof(wl_argument));
static_assert(sizeof(L::WlArray) == sizeof(wl_array));
ZERANT_GLEICH(L::WlArray, wl_array, alloc);
ZERANT_GLEICH(L::WlArray, wl_array, data);

// The unqualified name is the library's type. Leaving out the L:: on the left would compare the
// header with itself.
static_assert(sizeof(L::XcursorImage) == sizeof(XcursorImage));
ZERANT_GLEICH(L::XcursorImage, XcursorImage, width);
ZERANT_GLEICH(L::XcursorImage, XcursorImage, xhot);
ZERANT_GLEICH(L::XcursorImage, XcursorImage, delay);
ZERANT_GLEICH(L::XcursorImage, XcursorImage, pixels);

static_assert(sizeof(L::WlCursorImage) == sizeof(wl_cursor_image));
ZERANT_GLEICH(L::WlCursorImage, wl_cursor_image, hotspot_x);
ZERANT_GLEICH(L::WlCursorImage, wl_cursor_image, delay);
// The name differs from the library's, which does no harm as only the layout counts.
static_assert(sizeof(L::WlCursorInhalt) == sizeof(wl_cursor));
ZERANT_GLEICH(L::WlCursorInhalt, wl_cursor, images);
ZERANT_GLEICH(L::WlCursorInhalt, wl_cursor, name);

// Xlib writes a whole XEvent into the caller's storage when it delivers an event. A smaller
// declaration would let it write past the end.
static_assert(sizeof(L::XEvent) == sizeof(XEvent));
static_assert(sizeof(L::XImage) == sizeof(XImage));
ZERANT_GLEICH(L::XImage, XImage, data);
ZERANT_GLEICH(L::XImage, XImage, byte_order);
ZERANT_GLEICH(L::XImage, XImage, bytes_per_line);
ZERANT_GLEICH(L::XImage, XImage, bits_per_pixel);
ZERANT_GLEICH(L::XImage, XImage, red_mask);
ZERANT_GLEICH(L::XImage, XImage, blue_mask);
ZERANT_GLEICH(L::XImage, XImage, obdata);
// The table of function pointers at the end of the structure. Calls made through it land in the
// wrong place if anything before it shifts.
ZERANT_GLEICH(L::XImage, XImage, f);

// For events that have the same type name on both sides. The L:: is added here, so only the bare
// name is passed.
#define ZERANT_EREIGNIS(art, feld) ZERANT_GLEICH(L::art, art, feld)
static_assert(sizeof(L::XAnyEvent) == sizeof(XAnyEvent));
ZERANT_EREIGNIS(XAnyEvent, window);
static_assert(sizeof(L::XKeyEvent) == sizeof(XKeyEvent));
ZERANT_EREIGNIS(XKeyEvent, time);
ZERANT_EREIGNIS(XKeyEvent, state);
ZERANT_EREIGNIS(XKeyEvent, keycode);
// From here our key event is also held against the button, motion and crossing events, so its
// fields can be read for those kinds too.
ZERANT_GLEICH(L::XKeyEvent, XButtonEvent, time);
ZERANT_GLEICH(L::XKeyEvent, XMotionEvent, time);
ZERANT_GLEICH(L::XKeyEvent, XCrossingEvent, time);
ZERANT_GLEICH(L::XKeyEvent, XButtonEvent, state);
// The button number lies where a key event has its keycode. The names differ, so the macro cannot
// be used.
static_assert(offsetof(L::XKeyEvent, keycode) == offsetof(XButtonEvent, button));
ZERANT_GLEICH(L::XKeyEvent, XMotionEvent, state);
// Crossing events share the position of time with key events, but Xlib puts further fields before
// their state. They therefore need a declaration and a state check of their own.
static_assert(sizeof(L::XCrossingEvent) == sizeof(XCrossingEvent));
ZERANT_EREIGNIS(XCrossingEvent, mode);
ZERANT_EREIGNIS(XCrossingEvent, state);
static_assert(sizeof(L::XExposeEvent) == sizeof(XExposeEvent));
ZERANT_EREIGNIS(XExposeEvent, x);
ZERANT_EREIGNIS(XExposeEvent, count);
static_assert(sizeof(L::XClientMessageEvent) == sizeof(XClientMessageEvent));
ZERANT_EREIGNIS(XClientMessageEvent, message_type);
ZERANT_EREIGNIS(XClientMessageEvent, format);
// The library has a union called data here, ours has l in its place. Equal starting points are
// enough to read the same values.
static_assert(offsetof(L::XClientMessageEvent, l) == offsetof(XClientMessageEvent, data));
static_assert(sizeof(L::XConfigureEvent) == sizeof(XConfigureEvent));
ZERANT_EREIGNIS(XConfigureEvent, window);
ZERANT_EREIGNIS(XConfigureEvent, width);
ZERANT_EREIGNIS(XConfigureEvent, override_redirect);
static_assert(sizeof(L::XPropertyEvent) == sizeof(XPropertyEvent));
ZERANT_EREIGNIS(XPropertyEvent, atom);
ZERANT_EREIGNIS(XPropertyEvent, state);
static_assert(sizeof(L::XSelectionClearEvent) == sizeof(XSelectionClearEvent));
ZERANT_EREIGNIS(XSelectionClearEvent, time);
static_assert(sizeof(L::XSelectionRequestEvent) == sizeof(XSelectionRequestEvent));
ZERANT_EREIGNIS(XSelectionRequestEvent, requestor);
ZERANT_EREIGNIS(XSelectionRequestEvent, property);
ZERANT_EREIGNIS(XSelectionRequestEvent, time);
static_assert(sizeof(L::XSelectionEvent) == sizeof(XSelectionEvent));
ZERANT_EREIGNIS(XSelectionEvent, property);
ZERANT_EREIGNIS(XSelectionEvent, time);
// The error event does not share the common beginning of the others: Xlib puts display before
// serial. The checks on XAnyEvent therefore say nothing about it.
static_assert(sizeof(L::XErrorEvent) == sizeof(XErrorEvent));
ZERANT_EREIGNIS(XErrorEvent, error_code);
// The codes are single bytes in a row, so a wrong order among them would not change the size.
// Hence a check on the first and on the last.
ZERANT_EREIGNIS(XErrorEvent, minor_code);

static_assert(sizeof(L::XColor) == sizeof(XColor));
ZERANT_GLEICH(L::XColor, XColor, blue);
ZERANT_GLEICH(L::XColor, XColor, flags);
// Filled in partly by the program and partly by the X library, so both must agree on each
// position.
static_assert(sizeof(L::XShmSegmentInfo) == sizeof(XShmSegmentInfo));
ZERANT_GLEICH(L::XShmSegmentInfo, XShmSegmentInfo, shmid);
ZERANT_GLEICH(L::XShmSegmentInfo, XShmSegmentInfo, shmaddr);
ZERANT_GLEICH(L::XShmSegmentInfo, XShmSegmentInfo, readOnly);

TEST(Layout, our_declarations_match_the_library_headers)
{
    // The checks are the static_asserts above; this records that they ran.
    SUCCEED();
}
