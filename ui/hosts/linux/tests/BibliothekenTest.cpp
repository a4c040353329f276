/*
 * Checks how system libraries are found and their entries loaded, then the thin layer over libc
 * and the timed reading from pipes. The first part uses the libraries really installed, so all
 * display libraries must be present, though no display server is needed. Rohrleitung is driven by
 * scripted functions instead of a descriptor, which makes retries and the clock exact.
 */
#include "ui/hosts/linux/Bibliotheken.h"
#include "ui/hosts/linux/Libc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace Zerant::UI::Linux;

TEST(Bibliotheken, candidates_follow_the_table_and_unknown_names_fall_through)
{
    // The order is the order of attempts, from the versioned name to the bare one.
    EXPECT_EQ(Bibliotheken::Kandidaten("libc"),
        (std::vector<std::string_view>{ "libc.so.6", "libc.musl-x86_64.so.1", "libc.musl-aarch64.so.1", "libc.so" }));
    EXPECT_EQ(Bibliotheken::Kandidaten("libXcursor"), (std::vector<std::string_view>{ "libXcursor.so.1", "libXcursor.so" }));
    // Names are matched exactly; upper case finds no entry in the table.
    EXPECT_TRUE(Bibliotheken::Kandidaten("LIBX11").empty());
    // Not in the table: the short name is tried as it stands.
    EXPECT_NE(Bibliotheken::Loese("libm.so.6"), nullptr);
    EXPECT_EQ(Bibliotheken::Loese("libgibtsnicht"), nullptr);
    // Loese reports a missing library with null, Oeffne with an exception. It is caught by hand
    // because the message is checked too.
    try {
        Bibliotheken::Oeffne("libgibtsnicht");
        FAIL();
    } catch (const BibliothekFehltException& e) {
        EXPECT_STREQ(e.what(), "Die Bibliothek „libgibtsnicht“ ist nicht installiert.");
    }
    EXPECT_THROW(Bibliotheken::Einsprung(Bibliotheken::Oeffne("libc"), "libc", "gibt_es_nicht"), EinsprungFehltException);
    Bibliotheken::Richte();
    // The second call has to be harmless, as setting up may be asked for more than once.
    Bibliotheken::Richte();
    EXPECT_TRUE(Bibliotheken::Gerichtet());
}

TEST(Bibliotheken, the_six_display_libraries_load_with_every_entry)
{
    EXPECT_NE(X11Einsprunge::Lade().XOpenDisplay, nullptr);
    EXPECT_NE(XextEinsprunge::Lade().XShmPutImage, nullptr);
    EXPECT_NE(XcursorEinsprunge::Lade().XcursorLibraryLoadCursor, nullptr);
    const auto& xkb = XkbEinsprunge::Lade();
    // Calls the function instead of only comparing its address, which also checks that the
    // declared parameters fit.
    EXPECT_EQ(xkb.xkb_keysym_from_name("Return", 0), 0xFF0Du);
    EXPECT_NE(WaylandEinsprunge::Lade().wl_proxy_marshal_flags, nullptr);
    EXPECT_NE(WaylandCursorEinsprunge::Lade().wl_cursor_theme_load, nullptr);
    // Without a display server a connection attempt fails cleanly.
    EXPECT_EQ(X11Einsprunge::Lade().XOpenDisplay(":4711"), nullptr);
}

namespace {
// A pipe whose ends can be closed one by one; -1 marks an end that is already closed.
struct Rohr {
    int fd[2] = { -1, -1 };
    Rohr() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
    ~Rohr()
    {
        for (int f : fd) {
            if (f >= 0)
                ::close(f);
        }
    }
    // exchange sets -1 before the destructor runs, so that it cannot close a number the system has
    // since given to another file.
    void SchliesseLesen() { ::close(std::exchange(fd[0], -1)); }
    void SchliesseSchreiben() { ::close(std::exchange(fd[1], -1)); }
};
}

TEST(Libc, writing_into_a_pipe_without_reader_fails_instead_of_ending_the_process)
{
    // Has to come first: writing without a reader raises SIGPIPE, which by default ends the whole
    // test program.
    Libc::IgnoriereSigpipe();
    Rohr r;
    const std::uint8_t daten[] = { 1, 2, 3 };
    // Writing nothing counts as success.
    EXPECT_TRUE(Libc::SchreibeAlles(r.fd[1], daten, 0));
    EXPECT_TRUE(Libc::SchreibeAlles(r.fd[1], daten, 3));
    r.SchliesseLesen();
    EXPECT_FALSE(Libc::SchreibeAlles(r.fd[1], daten, 3));
    EXPECT_EQ(Libc::LetzterFehler(), Libc::kEpipe);
    EXPECT_FALSE(Libc::SchreibeAlles(-1, daten, 3));
}

TEST(Libc, reading_against_a_deadline)
{
    {
        Rohr still;
        const auto start = Libc::Millisekunden();
        // The writing end stays open in still, so there is no end of file and only the deadline of
        // 50 ms can end the read.
        EXPECT_EQ(Libc::LeseMitFrist(still.fd[0], 100, 50), std::nullopt);
        // One millisecond less than the deadline, to allow for rounding of the clock.
        EXPECT_GE(Libc::Millisekunden() - start, 49);
    }
    {
        Rohr frueh;
        std::thread schreiber([&] {
            const std::uint8_t d[] = { 'a', 'b' };
            Libc::SchreibeAlles(frueh.fd[1], d, 2);
            frueh.SchliesseSchreiben();
        });
        // Joined before reading, so both bytes and the end of file are already waiting and the
        // read need not use up its 2000 ms.
        schreiber.join();
        EXPECT_EQ(Libc::LeseMitFrist(frueh.fd[0], 100, 2000), (std::vector<std::uint8_t>{ 'a', 'b' }));
    }
    // The per-thread error: another thread's failure leaves ours alone.
    Libc::Close(-1);
    EXPECT_EQ(Libc::LetzterFehler(), EBADF);
    std::thread([] { Libc::Eventfd(0, Libc::kEventfdFlags); }).join();
    EXPECT_EQ(Libc::LetzterFehler(), EBADF);
}

TEST(Rohrleitung, buffer_grows_to_the_maximum_and_retries_are_not_failures)
{
    std::vector<std::int32_t> angeboten;
    std::int32_t rest = 150000;
    int wiederholt = 0;
    // The first wait reports -1, an interruption, and must be repeated instead of ending the read.
    const auto ergebnis = Rohrleitung::Lese([&](std::int32_t) { return wiederholt++ == 0 ? -1 : 1; },
        [&](std::uint8_t* p, std::int32_t n) -> std::int64_t {
            angeboten.push_back(n);
            if (angeboten.size() == 2)
                return -1;
            const std::int32_t k = std::min(n, rest);
            std::fill(p, p + k, 7);
            rest -= k;
            return k;
        },
        100000, 1000, [] { return std::int64_t{ 0 }; });
    ASSERT_TRUE(ergebnis);
    EXPECT_EQ(ergebnis->size(), 100000u);
    // The first read fills 65536 bytes, leaving 100000 - 65536 = 34464 to the maximum. The second
    // attempt fails with -1 and is offered the same 34464 again; after that the maximum is
    // reached, although the source still has 50000 bytes.
    EXPECT_EQ(angeboten, (std::vector<std::int32_t>{ 65536, 34464, 34464 }));

    // Time runs out before anything came.
    std::int64_t jetzt = 0;
    // Nothing ever becomes ready, and each look at the clock advances it by 10, past the limit of
    // 5.
    EXPECT_EQ(Rohrleitung::Lese([](std::int32_t) { return 0; }, [](std::uint8_t*, std::int32_t) { return std::int64_t{ 0 }; },
                  10, 5, [&] { return jetzt += 10; }),
        std::nullopt);
    EXPECT_THROW(Rohrleitung::Lese(nullptr, [](std::uint8_t*, std::int32_t) { return std::int64_t{ 0 }; }, 1, 1,
                     [] { return std::int64_t{ 0 }; }),
        Zerant::ArgumentNullException);
}
