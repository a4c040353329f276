#include "base/Exception.h"
#include "base/Hex.h"
#include "base/Uri.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Zerant {
namespace {

std::string Hex(std::string_view text)
{
    std::string aus;
    for (const char c : text) {
        aus += kHexKlein[static_cast<unsigned char>(c) >> 4];
        aus += kHexKlein[static_cast<unsigned char>(c) & 15];
    }
    return aus;
}

// Runs a command with the given standard input; its standard output.
std::string Ausgabe(const std::string& befehl, const std::string& eingabe)
{
    const auto pfad = std::filesystem::temp_directory_path() / ("zerant_uri_" + std::to_string(::getpid()));
    std::ofstream(pfad) << eingabe;
    std::string aus;
    if (FILE* rohr = ::popen((befehl + " < " + pfad.string() + " 2>/dev/null").c_str(), "r")) {
        char puffer[4096];
        std::size_t n;
        while ((n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0)
            aus.append(puffer, n);
        ::pclose(rohr);
    }
    std::filesystem::remove(pfad);
    return aus;
}

std::string Zeile(const std::optional<Uriteile>& t)
{
    if (!t)
        return "ERR";
    const auto teil = [](const std::optional<std::string>& s) { return s ? Hex(*s) : std::string("-"); };
    return teil(t->Schema.empty() ? std::nullopt : std::optional(t->Schema)) + "\t" + teil(t->Benutzerinfo) + "\t"
        + teil(t->Host) + "\t" + teil(t->Port >= 0 ? std::optional(std::to_string(t->Port)) : std::nullopt) + "\t"
        + Hex(t->Pfad) + "\t" + teil(t->Abfrage) + "\t" + teil(t->Fragment);
}

// Each address split as GLib's g_uri_split splits it (components as written).
TEST(Uri, splits_tricky_addresses_as_glib_does)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 fehlt (tools/deps.sh)";
    const std::vector<std::string> adressen = {
        "https://bank.example@evil.example/", "HTTP://Example.COM:8080/a/b?x=1#f", "http://[::1]:80/x",
        "http://[fe80::1%25eth0]/", "http://[::ffff:1.2.3.4]/", "http://192.168.0.1:8080/",
        "http://user:pa%20ss@host/", "http://u:p:q@h/", "http://@h/", "http://u@h@x/",
        "mailto:a@b.example", "mailto:Jemand%40x@b.example?subject=Hallo%20Welt", "file:///etc/passwd",
        "javascript:alert(1)", "//host/path", "/rel/path", "rel?q", "#frag", "", "a:b:c", "1a:b", "http:x",
        "ht-tp+1.x://h", "x://", "http://:80/",
        "http://bücher.example/", "http://b%C3%BCcher.example/", "https://faß.de/", "http://例え.テスト/パス?ク#フ",
        "http://Bücher.Example:8080/", "https://xn--bcher-kva.example/", "http://EXAMPLE.com./", "http://a%2Eb/",
        "http://a_b.example/", "http://h%3A80/",
        "http://host:/p", "http://h:0/", "http://h:065535/",
        "http://h/%41%2f%7e%7E", "http://h/%41", "http://h?a%20b#c d", "http://h/a b", "http://h/p%00q",
        "http://h#a#b", "http://h?a?b", "http://h/ä?ö#ü",
        // Refused by both.
        "http://host:99999/", "http://host:abc/", "http://h:+1/", "http://h:1:2/", "http://a%zzb/", "http://h/%",
        "http://h/%4", "http://h?%g0", "http://[::1/", "http://[::1]x/", "http://[v1.x]/", "http://[]/",
        "http://[::1%eth0]/", "http://[::1%25]/", "http://%31.2.3.4/", "http://%FF/", "http://ü%zz/",
    };
    std::string eingabe;
    for (const auto& a : adressen)
        eingabe += Hex(a) + "\n";
    std::istringstream glib(Ausgabe("/usr/bin/python3 " ZERANT_SOURCE_DIR "/base/tests/uri_glib.py", eingabe));
    std::string erwartet;
    for (const auto& a : adressen) {
        ASSERT_TRUE(std::getline(glib, erwartet)) << "GLib (python3-gi) antwortet nicht";
        std::optional<Uriteile> teile;
        try {
            teile = Uri::Zerlege(a);
        } catch (const FormatException&) {
        }
        EXPECT_EQ(Zeile(teile), erwartet) << a << (teile ? " → " + teile->ToString() : std::string());
    }
}

TEST(Uri, ascii_hosts_are_what_idn2_gives)
{
    if (!std::filesystem::exists("/usr/bin/idn2"))
        GTEST_SKIP() << "idn2 fehlt (tools/deps.sh)";
    for (const std::string host : {"bücher.example", "Bücher.Example", "faß.de", "straße.de", "ÄÖÜ.example",
             "例え.テスト", "ς.gr", "ＡＢＣ.example", "a\u200db.example", "xn--bcher-kva.example", "münchen.xn--p1ai"}) {
        std::string idn2 = Ausgabe("/usr/bin/idn2 --tr46nt", host + "\n");
        if (!idn2.empty() && idn2.back() == '\n')
            idn2.pop_back();
        const auto unser = Uri::AsciiHost(host);
        EXPECT_EQ(unser.value_or(""), idn2) << host;
    }
}

// RFC 3492 §7.1.
TEST(Uri, punycode_samples_encode_and_decode)
{
    struct Fall {
        std::u32string_view Unicode;
        std::string_view Punycode;
    };
    const Fall faelle[] = {
        {U"\U00000644\U0000064A\U00000647\U00000645\U00000627\U00000628\U0000062A\U00000643\U00000644\U00000645\U00000648\U00000634\U00000639\U00000631\U00000628\U0000064A\U0000061F", "egbpdaj6bu4bxfgehfvwxn"},  // (A)
        {U"\U00004ED6\U00004EEC\U00004E3A\U00004EC0\U00004E48\U00004E0D\U00008BF4\U00004E2D\U00006587", "ihqwcrb4cv8a8dqg056pqjye"},  // (B)
        {U"\U00004ED6\U00005011\U00007232\U00004EC0\U00009EBD\U00004E0D\U00008AAA\U00004E2D\U00006587", "ihqwctvzc91f659drss3x8bo0yb"},  // (C)
        {U"\U00000050\U00000072\U0000006F\U0000010D\U00000070\U00000072\U0000006F\U00000073\U00000074\U0000011B\U0000006E\U00000065\U0000006D\U0000006C\U00000075\U00000076\U000000ED\U0000010D\U00000065\U00000073\U0000006B\U00000079", "Proprostnemluvesky-uyb24dma41a"},  // (D)
        {U"\U000005DC\U000005DE\U000005D4\U000005D4\U000005DD\U000005E4\U000005E9\U000005D5\U000005D8\U000005DC\U000005D0\U000005DE\U000005D3\U000005D1\U000005E8\U000005D9\U000005DD\U000005E2\U000005D1\U000005E8\U000005D9\U000005EA", "4dbcagdahymbxekheh6e0a7fei0b"},  // (E)
        {U"\U0000092F\U00000939\U00000932\U0000094B\U00000917\U00000939\U0000093F\U00000928\U0000094D\U00000926\U00000940\U00000915\U0000094D\U0000092F\U0000094B\U00000902\U00000928\U00000939\U00000940\U00000902\U0000092C\U0000094B\U00000932\U00000938\U00000915\U00000924\U00000947\U00000939\U00000948\U00000902", "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},  // (F)
        {U"\U0000306A\U0000305C\U0000307F\U00003093\U0000306A\U000065E5\U0000672C\U00008A9E\U00003092\U00008A71\U00003057\U00003066\U0000304F\U0000308C\U0000306A\U00003044\U0000306E\U0000304B", "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},  // (G)
        {U"\U0000C138\U0000ACC4\U0000C758\U0000BAA8\U0000B4E0\U0000C0AC\U0000B78C\U0000B4E4\U0000C774\U0000D55C\U0000AD6D\U0000C5B4\U0000B97C\U0000C774\U0000D574\U0000D55C\U0000B2E4\U0000BA74\U0000C5BC\U0000B9C8\U0000B098\U0000C88B\U0000C744\U0000AE4C", "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},  // (H)
        {U"\U0000043F\U0000043E\U00000447\U00000435\U0000043C\U00000443\U00000436\U00000435\U0000043E\U0000043D\U00000438\U0000043D\U00000435\U00000433\U0000043E\U00000432\U0000043E\U00000440\U0000044F\U00000442\U0000043F\U0000043E\U00000440\U00000443\U00000441\U00000441\U0000043A\U00000438", "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},  // (I)
        {U"\U00000050\U0000006F\U00000072\U00000071\U00000075\U000000E9\U0000006E\U0000006F\U00000070\U00000075\U00000065\U00000064\U00000065\U0000006E\U00000073\U00000069\U0000006D\U00000070\U0000006C\U00000065\U0000006D\U00000065\U0000006E\U00000074\U00000065\U00000068\U00000061\U00000062\U0000006C\U00000061\U00000072\U00000065\U0000006E\U00000045\U00000073\U00000070\U00000061\U000000F1\U0000006F\U0000006C", "PorqunopuedensimplementehablarenEspaol-fmd56a"},  // (J)
        {U"\U00000054\U00001EA1\U00000069\U00000073\U00000061\U0000006F\U00000068\U00001ECD\U0000006B\U00000068\U000000F4\U0000006E\U00000067\U00000074\U00000068\U00001EC3\U00000063\U00000068\U00001EC9\U0000006E\U000000F3\U00000069\U00000074\U00000069\U00001EBF\U0000006E\U00000067\U00000056\U00000069\U00001EC7\U00000074", "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},  // (K)
        {U"\U00000033\U00005E74\U00000042\U00007D44\U000091D1\U0000516B\U00005148\U0000751F", "3B-ww4c5e180e575a65lsy2b"},  // (L)
        {U"\U00005B89\U00005BA4\U00005948\U00007F8E\U00006075\U0000002D\U00000077\U00000069\U00000074\U00000068\U0000002D\U00000053\U00000055\U00000050\U00000045\U00000052\U0000002D\U0000004D\U0000004F\U0000004E\U0000004B\U00000045\U00000059\U00000053", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},  // (M)
        {U"\U00000048\U00000065\U0000006C\U0000006C\U0000006F\U0000002D\U00000041\U0000006E\U0000006F\U00000074\U00000068\U00000065\U00000072\U0000002D\U00000057\U00000061\U00000079\U0000002D\U0000305D\U0000308C\U0000305E\U0000308C\U0000306E\U00005834\U00006240", "Hello-Another-Way--fc4qua05auwb3674vfr0b"},  // (N)
        {U"\U00003072\U00003068\U00003064\U00005C4B\U00006839\U0000306E\U00004E0B\U00000032", "2-u9tlzr9756bt3uc0v"},  // (O)
        {U"\U0000004D\U00000061\U0000006A\U00000069\U00003067\U0000004B\U0000006F\U00000069\U00003059\U0000308B\U00000035\U000079D2\U0000524D", "MajiKoi5-783gue6qz075azm5e"},  // (P)
        {U"\U000030D1\U000030D5\U000030A3\U000030FC\U00000064\U00000065\U000030EB\U000030F3\U000030D0", "de-jg4avhby1noc0d"},  // (Q)
        {U"\U0000305D\U0000306E\U000030B9\U000030D4\U000030FC\U000030C9\U00003067", "d9juau41awczczp"},  // (R)
        {U"\U0000002D\U0000003E\U00000020\U00000024\U00000031\U0000002E\U00000030\U00000030\U00000020\U0000003C\U0000002D", "-> $1.00 <--"},  // (S)
    };
    for (const Fall& f : faelle) {
        // Letters in capitals in the samples' encoded part only annotate case.
        std::string klein;
        const std::size_t strich = f.Punycode.rfind('-');
        for (std::size_t i = 0; i < f.Punycode.size(); ++i) {
            const char c = f.Punycode[i];
            klein += strich != std::string_view::npos && i <= strich ? c : static_cast<char>(std::tolower(c));
        }
        EXPECT_EQ(Uri::PunycodeKodiere(f.Unicode), klein) << f.Punycode;
        EXPECT_EQ(Uri::PunycodeDekodiere(f.Punycode), std::u32string(f.Unicode)) << f.Punycode;
    }
    EXPECT_EQ(Uri::PunycodeDekodiere("a-b9!"), std::nullopt);
    EXPECT_EQ(Uri::PunycodeDekodiere("ä-b"), std::nullopt);
    // An overflow of the delta.
    EXPECT_EQ(Uri::PunycodeDekodiere("99999999999999"), std::nullopt);
    EXPECT_EQ(Uri::PunycodeKodiere(std::u32string(1, char32_t{0x110000})), std::nullopt);
}

TEST(Uri, kind_of_host_and_absolute_form)
{
    struct Fall {
        const char* Text;
        bool Absolut;
        Hostart Art;
        const char* Form;
    };
    const Fall faelle[] = {
        {"https://bank.example@evil.example/", true, Hostart::Dns, "https://bank.example@evil.example/"},
        {"HTTP://Bücher.example:81/ä b?x#y", true, Hostart::Dns, "http://xn--bcher-kva.example:81/%C3%A4%20b?x#y"},
        {"http://[fe80::1%25eth0]:8/", true, Hostart::IPv6, "http://[fe80::1%25eth0]:8/"},
        {"http://10.0.0.1/", true, Hostart::IPv4, "http://10.0.0.1/"},
        // A NUL ends what the address parser reads, not the host.
        {"http://10.0.0.1%00/", true, Hostart::Basic, "http://10.0.0.1%00/"},
        {"http://h%3A80/", true, Hostart::Basic, "http://h%3A80/"},
        {"http://ex%20ample/", true, Hostart::Basic, "http://ex%20ample/"},
        {"mailto:a@b.example", true, Hostart::Keine, "mailto:a@b.example"},
        {"//host/p", false, Hostart::Dns, "//host/p"},
        {"seite.html#oben", false, Hostart::Keine, "seite.html#oben"},
    };
    for (const Fall& f : faelle) {
        const Uri u(f.Text);
        EXPECT_EQ(u.IstAbsolut(), f.Absolut) << f.Text;
        EXPECT_EQ(u.HostArt(), f.Art) << f.Text;
        EXPECT_EQ(u.AbsoluteForm(), f.Form) << f.Text;
        EXPECT_EQ(u.Text(), f.Text);
        // The form reads back to the same parts.
        EXPECT_EQ(Uri::Zerlege(u.AbsoluteForm()), u.Teile()) << f.Text;
    }
    EXPECT_FALSE(Uri::Versuche("http://h:99999/"));
    try {
        Uri("http://h:99999/");
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Die Adresse „http://h:99999/“ ist ungültig: der Port „99999“ liegt nicht zwischen 0 "
                               "und 65535.");
    }
}

}
}
