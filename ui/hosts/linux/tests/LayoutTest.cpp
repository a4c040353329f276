// Our declarations of what crosses to the display libraries by value,
// against the libraries' own headers. Only this test includes them.
#include "ui/hosts/linux/Bibliotheken.h"

#include <gtest/gtest.h>

// Last: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <wayland-cursor.h>
#include <wayland-util.h>

#include <cstddef>

namespace L = Zerant::UI::Linux;

#define ZERANT_GLEICH(unsere, ihre, feld) \
    static_assert(offsetof(unsere, feld) == offsetof(ihre, feld), #unsere "." #feld)

static_assert(sizeof(L::WlMessage) == sizeof(wl_message));
ZERANT_GLEICH(L::WlMessage, wl_message, signature);
ZERANT_GLEICH(L::WlMessage, wl_message, types);
static_assert(sizeof(L::WlInterface) == sizeof(wl_interface));
ZERANT_GLEICH(L::WlInterface, wl_interface, version);
ZERANT_GLEICH(L::WlInterface, wl_interface, method_count);
ZERANT_GLEICH(L::WlInterface, wl_interface, methods);
ZERANT_GLEICH(L::WlInterface, wl_interface, event_count);
ZERANT_GLEICH(L::WlInterface, wl_interface, events);

static_assert(sizeof(L::WlArgument) == sizeof(wl_argument));
static_assert(sizeof(L::WlArray) == sizeof(wl_array));
ZERANT_GLEICH(L::WlArray, wl_array, alloc);
ZERANT_GLEICH(L::WlArray, wl_array, data);

static_assert(sizeof(L::WlCursorImage) == sizeof(wl_cursor_image));
ZERANT_GLEICH(L::WlCursorImage, wl_cursor_image, hotspot_x);
ZERANT_GLEICH(L::WlCursorImage, wl_cursor_image, delay);
static_assert(sizeof(L::WlCursorInhalt) == sizeof(wl_cursor));
ZERANT_GLEICH(L::WlCursorInhalt, wl_cursor, images);
ZERANT_GLEICH(L::WlCursorInhalt, wl_cursor, name);

static_assert(sizeof(L::XEvent) == sizeof(XEvent));
static_assert(sizeof(L::XImage) == sizeof(XImage));
ZERANT_GLEICH(L::XImage, XImage, data);
ZERANT_GLEICH(L::XImage, XImage, byte_order);
ZERANT_GLEICH(L::XImage, XImage, bytes_per_line);
ZERANT_GLEICH(L::XImage, XImage, bits_per_pixel);
ZERANT_GLEICH(L::XImage, XImage, red_mask);
ZERANT_GLEICH(L::XImage, XImage, blue_mask);
ZERANT_GLEICH(L::XImage, XImage, obdata);
ZERANT_GLEICH(L::XImage, XImage, f);

TEST(Layout, our_declarations_match_the_library_headers)
{
    // The checks are the static_asserts above; this records that they ran.
    SUCCEED();
}
