/*
 * Pins how data objects turn into the bytes that Linux clients exchange and back: typed clipboard
 * contents, URI lists, the target folder of a direct save and promised files. Small helpers
 * convert between literals, bytes and hex, and two stub promises stand for files made on demand.
 * Most cases compare exact strings, so order, line ends and escaping are part of what is checked.
 * The last test compares file URIs with GLib in a Python process and fails when that is not
 * installed.
 */
#include "ui/hosts/linux/Ablageformate.h"

#include "base/Adresseintrag.h"
#include "base/Exception.h"
#include "base/Hex.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <string>

namespace Zerant::UI::Linux {
namespace {

Bytefolge B(std::string_view s)
{
    return { s.begin(), s.end() };
}

// High half of the byte first, so "/" becomes "2f". The cast matters for bytes from 0x80 on, which
// as a negative char would index before the table.
std::string AlsHex(std::string_view s)
{
    std::string h;
    for (const char c : s) {
        h.push_back(kHexKlein[static_cast<unsigned char>(c) >> 4]);
        h.push_back(kHexKlein[static_cast<unsigned char>(c) & 15]);
    }
    return h;
}

// Reads two digits per byte; a single digit left at the end is ignored.
std::string AusHex(std::string_view h)
{
    std::string s;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        s.push_back(static_cast<char>(HexWert(h[i]) * 16 + HexWert(h[i + 1])));
    return s;
}

// The marker keeps a missing value apart from an empty one in comparisons and failure messages.
std::string S(const std::optional<Bytefolge>& b)
{
    return b ? std::string(b->begin(), b->end()) : std::string("<keine>");
}

TEST(LinuxAblage, formats_map_to_mime_types_and_back)
{
    EXPECT_TRUE(LinuxAblage::TypenVon("Text").empty());
    EXPECT_EQ(LinuxAblage::TypenVon("text/rtf").size(), 3u);
    LinuxAblage a;
    a.Setze("klar", { { "Text", "weg" }, { "text/rtf", "{\\rtf1 5 \u20ac}" }, { "text/html", "<p>\u00e4\u00e4</p>" } });
    // "Text" has no MIME type in this table, so its content is dropped and does not show up among
    // the types either.
    EXPECT_EQ(a.Format("Text"), std::nullopt);
    // One stored RTF text is offered under all three of its names, in the order of the table,
    // before the HTML.
    EXPECT_EQ(a.Typen(), (std::vector<std::string_view>{ "text/rtf", "application/rtf", "text/richtext", "text/html" }));
    // The euro sign has no place in Latin-1 and leaves as one "?". Asking under an alias gives the
    // content stored as "text/rtf".
    EXPECT_EQ(S(a.Bytes("application/rtf", 100)), "{\\rtf1 5 ?}");
    EXPECT_EQ(S(a.Bytes("text/rtf", 3)), "{\\r");
    // "<p>" and the first two bytes of the second umlaut: cut before it.
    EXPECT_EQ(S(a.Bytes("text/html", 6)), "<p>\u00e4");
    EXPECT_EQ(a.Bytes("image/png", 6), std::nullopt);

    // Little-endian byte order mark, "<", "b" and a 16-bit zero: the text ends at the zero, and
    // mark and zero are not part of it.
    const std::uint8_t le[] = { 0xFF, 0xFE, 0x3C, 0x00, 0x62, 0x00, 0x00, 0x00 };
    EXPECT_EQ(LinuxAblage::Lies("text/html", le), "<b");
    // Big-endian mark and one whole unit, 0x00E4. The single byte left over cannot form a unit and
    // is ignored.
    const std::uint8_t be[] = { 0xFE, 0xFF, 0x00, 0xE4, 0x00 };
    EXPECT_EQ(LinuxAblage::Lies("text/html", be), "\u00e4");
    // RTF is read byte by byte as Latin-1, so 0xE9 is "é", and the zero ends it before the "x".
    const std::uint8_t rtf[] = { '{', 0xE9, 0, 'x' };
    EXPECT_EQ(LinuxAblage::Lies("text/rtf", rtf), "{\u00e9");
    // 0xFF cannot occur in UTF-8 and is replaced, while the markup around it survives.
    const auto utf8 = B("<i>\xff</i>");
    EXPECT_EQ(LinuxAblage::Lies("text/html", utf8), "<i>\uFFFD</i>");
    EXPECT_EQ(LinuxAblage::Lies("Text", utf8), std::nullopt);
}

TEST(Ziehformate, uri_lists_keep_local_safe_files_and_other_addresses)
{
    // Mixes both line ends. Another host, a relative file URI, an escaped zero or line feed, a
    // line without a scheme and a broken escape are each dropped without affecting their
    // neighbours.
    const auto l = Ziehformate::LiesUriListe(
        "file:///tmp/a%20b.txt\r\n# Kommentar\r\nnews:comp.text\r\nfile://otherhost/c\r\n"
        "file://localhost/tmp/d\nfile://LocalHost/tmp/D\nfile:relativ\nfile:///tmp/e%00f\nfile:///tmp/g%0Ah\nkein uri\nhttp://x/%zz\n\n");
    EXPECT_EQ(l.Dateien, (std::vector<std::string>{ "/tmp/a b.txt", "/tmp/d", "/tmp/D" }));
    EXPECT_EQ(l.Adressen, (std::vector<std::string>{ "news:comp.text" }));
    std::string viele;
    for (int i = 0; i < 20000; ++i)
        viele += "news:n" + std::to_string(i) + "\n";
    // The list is capped: 20000 valid lines yield 10000 addresses.
    EXPECT_EQ(Ziehformate::LiesUriListe(viele).Adressen.size(), 10000u);

    // The answer is the folder above the proposed file, so a URI ending in "/" names no file and
    // gives nothing. The host may be empty, localhost or this machine's own name, each compared
    // without regard to case.
    const std::pair<const char*, std::optional<std::string>> xds[] = { { "file:///home/u/Dokumente/neu.txt", "/home/u/Dokumente" },
        { "file:///neu.txt", "/" }, { "file:///home/u/", std::nullopt }, { "  file://LOCALHOST/a/b ", "/a" },
        { "file://rechner/a/b", "/a" }, { "file://fremd/a/b", std::nullopt }, { "http://rechner/a/b", std::nullopt },
        { "", std::nullopt }, { "file:///a%0A/b", std::nullopt } };
    for (const auto& [uri, ordner] : xds)
        EXPECT_EQ(Ziehformate::XdsZielordner(uri, "Rechner"), ordner) << uri;

    const std::vector<std::string> namen = { "text/plain", "text/uri-list" };
    // The preference decides, not the order offered: the URI list wins although plain text comes
    // first.
    EXPECT_EQ(Ziehformate::Bester(namen), "text/uri-list");
    const std::vector<std::string> gross = { "TEXT/PLAIN" };
    // Type names are compared exactly, so upper case finds nothing.
    EXPECT_EQ(Ziehformate::Bester(gross), std::nullopt);
}

// Needed only to be present in a data object; when run, it ends at once without any paths.
struct Zwei final : IVersprechen {
    std::vector<std::string> Namen() const override { return { "a" }; }
    asio::awaitable<std::vector<std::string>> ErzeugeAsync(std::filesystem::path) override { co_return std::vector<std::string>{}; }
};

TEST(Ziehformate, outgoing_data_and_received_types)
{
    DataObject d;
    d.SetFiles({ "/tmp/x y" });
    d.SetAdressen({ { "Anna", "anna@example.org" }, { "", "news:comp.text" }, { "", "b c@d" } });
    EXPECT_EQ(Ziehformate::Angeboten(d),
        (std::vector<std::string_view>{ "text/uri-list", "text/plain;charset=utf-8", "UTF8_STRING", "text/plain" }));
    // Files come before addresses here and each line ends in CR LF. Shown names such as "Anna" are
    // lost, and only an entry without a scheme gets "mailto:".
    EXPECT_EQ(S(Ziehformate::Inhalt(d, "text/uri-list")),
        "file:///tmp/x%20y\r\nmailto:anna@example.org\r\nnews:comp.text\r\nmailto:b%20c@d\r\n");
    // The text made from the same data differs: addresses first, paths unescaped, and no break
    // after the last line.
    EXPECT_EQ(Ziehformate::TextVon(d), "mailto:anna@example.org\nnews:comp.text\nmailto:b%20c@d\n/tmp/x y");
    EXPECT_EQ(Ziehformate::Inhalt(d, "text/html"), std::nullopt);
    d.SetText("eigen");
    // A text set explicitly replaces the one derived from files and addresses.
    EXPECT_EQ(S(Ziehformate::Inhalt(d, "UTF8_STRING")), "eigen");

    DataObject versprochen;
    versprochen.SetData(DataObject::kVersprechen, Objekt::Von(std::shared_ptr<IVersprechen>(std::make_shared<Zwei>())));
    // A promise alone is enough to offer a URI list, before any file exists.
    EXPECT_EQ(Ziehformate::Angeboten(versprochen), (std::vector<std::string_view>{ "text/uri-list" }));
    EXPECT_TRUE(Ziehformate::Angeboten(DataObject()).empty());

    // The length 5 is given because the literal would otherwise end at its zero byte, and the cut
    // at that byte could not be checked.
    const std::map<std::string, Bytefolge> typen = {
        { "text/uri-list", B("file:///tmp/x%20y\r\nmailto:b%20c@d?subject=hi\r\nnews:comp.text\r\n") },
        { "UTF8_STRING", B("zwei") }, { "text/plain", B("drei") }, { "text/html", B(std::string("<b>\0x", 5)) } };
    const auto r = Ziehformate::AusTypen(typen);
    EXPECT_EQ(*r->GetFiles(), (std::vector<std::string>{ "/tmp/x y" }));
    EXPECT_EQ(r->GetDateien()->size(), 1u);
    // The mail address is unescaped and loses its "?subject=hi"; the news address keeps its
    // scheme.
    EXPECT_EQ(*r->GetAdressen(), (std::vector<Adresseintrag>{ { "", "b c@d" }, { "", "news:comp.text" } }));
    // Two text types are present, and UTF8_STRING wins over text/plain.
    EXPECT_EQ(*r->GetText(), "zwei");
    EXPECT_EQ(*r->GetData(DataObject::kHtml).Als<std::string>(), "<b>");
}

// Names a path in the given folder without writing a file, or throws when scheitert is set. That
// is enough to check how paths and failures are passed on.
struct Liefert final : IVersprechen {
    bool scheitert = false;
    std::vector<std::string> Namen() const override { return { "a b" }; }
    asio::awaitable<std::vector<std::string>> ErzeugeAsync(std::filesystem::path ordner) override
    {
        if (scheitert)
            throw IOException("voll");
        co_return std::vector<std::string>{ (ordner / "a b").string() };
    }
};

TEST(Ziehformate, promised_files_as_a_uri_list)
{
    asio::io_context io;
    auto v = std::make_shared<Liefert>();
    std::string liste = "?";
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto b = co_await Ziehformate::VersprechenAlsUriListeAsync(v, {});
        liste.assign(b.begin(), b.end());
    }, asio::detached);
    io.run();
    EXPECT_TRUE(liste.starts_with("file:///")) << liste;
    EXPECT_TRUE(liste.ends_with("/a%20b\r\n")) << liste;
    // The call made a real folder and leaves it behind. Its path is known only from the list, so
    // the list is read back to remove it.
    std::filesystem::remove_all(std::filesystem::path(Ziehformate::LiesUriListe(liste).Dateien.at(0)).parent_path());
    v->scheitert = true;
    // run() leaves the context stopped once its work is done; without the restart the second run
    // would return at once.
    io.restart();
    asio::co_spawn(io, [&]() -> asio::awaitable<void> {
        const auto b = co_await Ziehformate::VersprechenAlsUriListeAsync(v, {});
        liste.assign(b.begin(), b.end());
    }, asio::detached);
    io.run();
    // A failed promise gives an empty list. Had the exception come through instead, liste would
    // still hold the first result.
    EXPECT_EQ(liste, "");
}

// GLib's own file-URI functions, run by the system Python; hex on both ways
// keeps the shell out of the paths.
std::vector<std::string> Glib(const char* funktion, const std::vector<std::string>& eingaben)
{
    // The script decodes each argument from hex, applies funktion to it as s and prints the result
    // as one line of hex, so results come back in the order of the inputs.
    std::string befehl = std::string("/usr/bin/python3 -c \"import sys\nfrom gi.repository import GLib\n"
                                     "for h in sys.argv[1:]:\n s = bytes.fromhex(h).decode()\n r = ")
        + funktion + "\n print(r.encode().hex())\"";
    for (const std::string& e : eingaben)
        befehl += " " + AlsHex(e);
    std::vector<std::string> aus;
    FILE* p = ::popen(befehl.c_str(), "r");
    if (!p)
        return aus;
    // Holds a line of 8190 digits with its line feed, that is a result of 4095 bytes.
    char zeile[8192];
    while (std::fgets(zeile, sizeof zeile, p)) {
        std::string h(zeile);
        while (!h.empty() && (h.back() == '\n' || h.back() == '\r'))
            h.pop_back();
        aus.push_back(AusHex(h));
    }
    ::pclose(p);
    return aus;
}

TEST(Ziehformate, file_uris_round_trip_with_glib)
{
    // Space, percent sign, hash, umlauts and a character beyond 16 bits are what escaping can get
    // wrong.
    const std::vector<std::string> pfade = { "/tmp/mit Leerzeichen.txt", "/tmp/100%.txt", "/tmp/a#b",
        "/home/jürgen/Übersicht.pdf", "/tmp/\U0001F600 neu" };
    std::vector<std::string> unsere;
    for (const auto& p : pfade)
        unsere.push_back(Ziehformate::DateiAdresse(p));
    const auto zurueck = Glib("GLib.filename_from_uri(s)[0]", unsere);
    // Stops here because a missing interpreter or GLib module yields no lines, and comparing the
    // contents would only hide that cause.
    ASSERT_EQ(zurueck.size(), pfade.size()) << "python3-gi fehlt?";
    EXPECT_EQ(zurueck, pfade);
    // The other direction: URIs written by GLib have to be read back as the same paths.
    const auto ihre = Glib("GLib.filename_to_uri(s, None)", pfade);
    ASSERT_EQ(ihre.size(), pfade.size());
    std::string liste;
    for (const auto& u : ihre)
        liste += u + "\r\n";
    EXPECT_EQ(Ziehformate::LiesUriListe(liste).Dateien, pfade);
}

}
}
