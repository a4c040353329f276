// The desktop appearance: the pure reading over texts, the real gsettings
// with a keyfile backend in a private folder, and a fake gsettings that
// hangs or looks at the descriptors it was given.
#include "ui/hosts/linux/LinuxDarstellung.h"

#include "base/Exception.h"
#include "ui/hosts/linux/Libc.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;
using Wert = LinuxDarstellung::Wert;

namespace {

// Only the lower 24 bits count: each cast keeps the low eight bits of its shifted value, so no
// mask is needed, and alpha is fixed at 255. 0x3DAEE9 becomes { 255, 61, 174, 233 }.
Graphics::Color Rgb(std::uint32_t rgb)
{
    return { 255, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
        static_cast<std::uint8_t>(rgb) };
}

// A private folder, removed at the end.
struct Ordner {
    Zerant::Test::TempOrdner ordner{"zt-darstellung"};
    // Initialised from ordner and therefore declared after it, since members are built in
    // declaration order.
    std::string pfad = ordner.Pfad().string();
    void Schreibe(const std::string& name, const std::string& text, bool ausfuehrbar = false) const
    {
        // The name may hold subfolders, as in "gtk-3.0/settings.ini"; their parents are created
        // first because an ofstream does not create folders.
        const std::filesystem::path ziel = ordner / name;
        std::filesystem::create_directories(ziel.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the mode changes and before a child runs it; Linux refuses to execute a file still open
        // for writing. Writing the same name again replaces the old text.
        std::ofstream(ziel) << text;
        if (ausfuehrbar)
            ::chmod(ziel.c_str(), 0755);
    }
};

using Umgebung = Zerant::Test::GesetzteUmgebung;

}

TEST(LinuxDarstellung, desktops_ini_rgb_fonts_and_quotes)
{
    // The variable is a colon-separated list, and one known entry decides. Case and padding do not
    // matter, while an unknown name and a missing variable both end at kAndere.
    EXPECT_EQ(LinuxDarstellung::Desktop(std::string("ubuntu:GNOME")), LinuxDarstellung::kGnome);
    EXPECT_EQ(LinuxDarstellung::Desktop(std::string(" kde ")), LinuxDarstellung::kKde);
    EXPECT_EQ(LinuxDarstellung::Desktop(std::string("X-Cinnamon")), LinuxDarstellung::kAndere);
    EXPECT_EQ(LinuxDarstellung::Desktop(std::nullopt), LinuxDarstellung::kAndere);

    // The first value of a key wins, so "a" stays 1 although the section returns later with a=4.
    // The repeated section still adds "c", whose line is split at its first equals sign only. The
    // empty header ends the section, which keeps "d" out.
    const auto ini = LinuxDarstellung::LeseIni(
        std::string("[Settings]\r\na = 1\n# b=2\n[Andere]\na=3\n[Settings]\na=4\nc= x = y \n[]\nd=5\n"), "Settings");
    EXPECT_EQ(ini, (std::map<std::string, std::string>{ { "a", "1" }, { "c", "x = y" } }));

    // The fourth component is ignored: 61, 174 and 233 are 0x3D, 0xAE and 0xE9.
    EXPECT_EQ(LinuxDarstellung::LeseRgb("61,174,233,255"), Rgb(0x3DAEE9));
    // A plus sign and blanks are accepted, and a number above 255 keeps only its low eight bits:
    // 297 - 256 = 41 = 0x29.
    EXPECT_EQ(LinuxDarstellung::LeseRgb(" +35 , 38, 297"), Rgb(0x232629));
    EXPECT_EQ(LinuxDarstellung::LeseRgb("1,2"), std::nullopt);
    EXPECT_EQ(LinuxDarstellung::LeseRgb("1,2,x"), std::nullopt);
    // Accent names are compared exactly, so "Teal" counts as unknown and leaves the caller to its
    // default.
    EXPECT_EQ(LinuxDarstellung::GnomeAkzent("teal"), Rgb(0x2190A4));
    EXPECT_EQ(LinuxDarstellung::GnomeAkzent("Teal"), std::nullopt);

    // The last word is dropped only when it is a number, together with the blanks before it;
    // "Bold" therefore stays part of the name. The result is cut at 256 characters.
    EXPECT_EQ(LinuxDarstellung::Familie("Cantarell 11"), "Cantarell");
    EXPECT_EQ(LinuxDarstellung::Familie("Noto Sans Bold"), "Noto Sans Bold");
    EXPECT_EQ(LinuxDarstellung::Familie("Noto Sans  10.5"), "Noto Sans");
    EXPECT_EQ(LinuxDarstellung::Familie(std::string(300, 'x')).size(), 256u);
    // Removes the line end and one enclosing pair of quotes. Nothing left between them counts as
    // no value, and a lone quote is no pair, so it stays.
    EXPECT_EQ(LinuxDarstellung::Ohne(std::string("'prefer-dark'\n")), "prefer-dark");
    EXPECT_EQ(LinuxDarstellung::Ohne(std::string("''")), std::nullopt);
    EXPECT_EQ(LinuxDarstellung::Ohne(std::string("'")), "'");
}

TEST(LinuxDarstellung, numbers_parse_the_same_in_a_locale_with_a_decimal_comma)
{
    // A locale whose decimal separator is "," must not change the reading.
    const char* alt = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the next setlocale call may overwrite the storage the returned pointer
    // refers to.
    const std::string zurueck = alt ? alt : "C";
    // setlocale returns null when the German locale is not installed; the same expectations then
    // run under C.UTF-8.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    // With a point the last word is a size in either locale; with a comma it is no number and
    // stays in the name.
    EXPECT_EQ(LinuxDarstellung::Familie("Cantarell 10.5"), "Cantarell");
    EXPECT_EQ(LinuxDarstellung::Familie("Cantarell 10,5"), "Cantarell 10,5");
    // A factor of zero means reduced motion. "0.0" has to be read as a number even while the
    // locale's own separator is the comma.
    const auto d = LinuxDarstellung::Ermittle(LinuxDarstellung::kKde, {}, std::string("[KDE]\nAnimationDurationFactor=0.0\n"),
        std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(d.BewegungReduziert);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above do not return early, so this line is reached.
    std::setlocale(LC_NUMERIC, zurueck.c_str());
}

TEST(LinuxDarstellung, gnome_and_kde_paths_over_their_texts)
{
    using G = LinuxDarstellung::Gnome;
    // Shared by two cases that differ in the GNOME scheme: "default" leaves this dark preference
    // standing, "prefer-light" overrides it.
    const Wert dunkelGtk = std::string("[Settings]\ngtk-application-prefer-dark-theme=1\ngtk-font-name=Inter 10\n");
    struct Fall {
        const char* name;
        // In the table 2 takes the KDE path, while 0 and 1 both go through the GNOME and GTK
        // texts.
        std::int32_t desktop;
        G gnome;
        Wert kde;
        Wert gtk;
        Wert thema;
        Wert animationen;
        SystemDarstellung erwartet;
    };
    // Builds the expected value; contrast and reduced motion default to off, so a case names them
    // only where its texts turn them on.
    const auto darstellung = [](std::uint32_t akzent, bool dunkel, const char* schrift, bool kontrast = false,
                                 bool ruhig = false) {
        SystemDarstellung d;
        d.Akzent = Rgb(akzent);
        d.Dunkel = dunkel;
        d.Systemschrift = schrift;
        d.HoherKontrast = kontrast;
        d.BewegungReduziert = ruhig;
        return d;
    };
    // Missing or unknown values fall back one by one: 'Teal' gives the accent 0x3584E4 while the
    // font still comes from GTK's "Inter 10". On KDE the window background decides on dark, not
    // the scheme's name: 239,240,241 is light in spite of BreezeDark. The KDE font entry ends at
    // its first comma, so "Hack,10,-1,5" gives "Hack".
    const std::vector<Fall> faelle = {
        { "Vorgaben", 0, {}, {}, {}, {}, {}, darstellung(0x3584E4, false, "Cantarell") },
        { "prefer-dark", 1, { std::string("'prefer-dark'\n"), std::string("'teal'\n"), std::string("'Cantarell 11'\n"),
                                std::string("true\n") },
            {}, {}, {}, std::string("false\n"), darstellung(0x2190A4, true, "Cantarell", true, true) },
        { "default behält GTK", 1, { std::string("'default'"), std::string("'Teal'"), {}, std::string("false") }, {},
            dunkelGtk, {}, {}, darstellung(0x3584E4, true, "Inter") },
        { "prefer-light löscht", 0, { std::string("'prefer-light'"), {}, {}, {} }, {}, dunkelGtk, {}, {},
            darstellung(0x3584E4, false, "Inter") },
        { "GTK_THEME", 0, {}, {}, {}, std::string("Adwaita:Dark"), {}, darstellung(0x3584E4, true, "Cantarell") },
        { "KDE", 2, { std::string("'prefer-dark'"), {}, {}, {} },
            std::string("[General]\nAccentColor=61,174,233,255\nfont=Hack,10,-1,5\n[Colors:Window]\n"
                        "BackgroundNormal=35,38,41\n"),
            {}, {}, {}, darstellung(0x3DAEE9, true, "Hack") },
        { "KDE hell", 2, {}, std::string("[General]\nColorScheme=BreezeDark\n[Colors:Window]\nBackgroundNormal=239,240,241\n"),
            {}, {}, {}, darstellung(0x3DAEE9, false, "Noto Sans") },
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(LinuxDarstellung::Ermittle(f.desktop, f.gnome, f.kde, f.gtk, f.thema, f.animationen), f.erwartet)
            << f.name;
    }
}

TEST(Darstellungsquellen, xdg_current_desktop_picks_the_sources_read)
{
    // Records each source in the order it is asked for. The file and gsettings callbacks return
    // nothing, so the log shows which sources a desktop consults without any text influencing the
    // result.
    std::vector<std::string> gelesen;
    std::map<std::string, std::string> umgebung;
    const auto lies = [&] {
        gelesen.clear();
        return Darstellungsquellen::Lies(
            [&](const char* n) -> Wert {
                if (auto it = umgebung.find(n); it != umgebung.end())
                    return it->second;
                return std::nullopt;
            },
            [&](const std::string& p) -> Wert {
                gelesen.push_back("datei " + p);
                return std::nullopt;
            },
            [&](const std::string& s) -> Wert {
                gelesen.push_back("gsettings " + s);
                return std::nullopt;
            });
    };
    // Without XDG_CONFIG_HOME the folder is HOME plus ".config", with the trailing slashes of
    // "/home/a//" dropped. KDE reads its two files and asks gsettings nothing.
    umgebung = { { "XDG_CURRENT_DESKTOP", "KDE" }, { "HOME", "/home/a//" } };
    lies();
    EXPECT_EQ(gelesen, (std::vector<std::string>{ "datei /home/a/.config/kdeglobals", "datei /home/a/.config/gtk-3.0/settings.ini" }));
    // The assignment replaces the whole map, so HOME is gone too. XDG_CONFIG_HOME is used
    // directly, without ".config" appended.
    umgebung = { { "XDG_CURRENT_DESKTOP", "X-Cinnamon" }, { "XDG_CONFIG_HOME", "/k/" } };
    lies();
    // Five gsettings keys and one file. The assertion stops the test here, because the lines below
    // index into the list.
    ASSERT_EQ(gelesen.size(), 6u);
    EXPECT_EQ(gelesen[0], "gsettings org.gnome.desktop.interface color-scheme");
    EXPECT_EQ(gelesen[3], "gsettings org.gnome.desktop.a11y.interface high-contrast");
    EXPECT_EQ(gelesen[4], "gsettings org.gnome.desktop.interface enable-animations");
    EXPECT_EQ(gelesen[5], "datei /k/gtk-3.0/settings.ini");
    EXPECT_THROW(Darstellungsquellen::Lies(nullptr, [](const std::string&) { return Wert(); },
                     [](const std::string&) { return Wert(); }),
        Zerant::ArgumentNullException);
}

TEST(Darstellungsquellen, real_gsettings_with_a_keyfile_backend_and_real_files)
{
    if (::access("/usr/bin/gsettings", X_OK) != 0)
        GTEST_SKIP() << "gsettings fehlt (libglib2.0-bin).";
    Ordner o;
    Umgebung u;
    // The keyfile backend stores settings in a file below XDG_CONFIG_HOME, so the writes below
    // land in the private folder and not in the user's own settings.
    u.Setze("GSETTINGS_BACKEND", "keyfile");
    u.Setze("XDG_CONFIG_HOME", o.pfad);
    u.Setze("HOME", o.pfad);
    u.Setze("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    u.Setze("GTK_THEME", "");
    // Runs through the shell, which resolves the quotes and the redirection used below; the child
    // inherits the environment set above.
    const auto gesetzt = [](const std::string& befehl) { return std::system(("gsettings set " + befehl).c_str()) == 0; };
    // A missing schema makes gsettings fail, which arrives here as no value and skips the test.
    if (!Darstellungsquellen::Gsettings("org.gnome.desktop.interface color-scheme"))
        GTEST_SKIP() << "Die Schemata der GNOME-Oberfläche fehlen (gsettings-desktop-schemas).";
    ASSERT_TRUE(gesetzt("org.gnome.desktop.interface color-scheme prefer-dark"));
    ASSERT_TRUE(gesetzt("org.gnome.desktop.interface font-name 'Inter Display 12'"));
    ASSERT_TRUE(gesetzt("org.gnome.desktop.interface enable-animations false"));
    // The raw answer keeps its quotes and line end; they are stripped only when the appearance is
    // worked out.
    EXPECT_EQ(Darstellungsquellen::Gsettings("org.gnome.desktop.interface color-scheme"), "'prefer-dark'\n");
    // accent-color is missing in older schemas: a real "none".
    const bool mitAkzent = gesetzt("org.gnome.desktop.interface accent-color teal 2>/dev/null");
    o.Schreibe("gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita\n");
    const SystemDarstellung d = Darstellungsquellen::LiesSystem();
    EXPECT_TRUE(d.Dunkel);
    EXPECT_EQ(d.Systemschrift, "Inter Display");
    EXPECT_TRUE(d.BewegungReduziert);
    EXPECT_EQ(d.Akzent, Rgb(mitAkzent ? 0x2190A4 : 0x3584E4));

    // The GNOME settings written above remain in place. The default font and unreduced motion
    // below show that KDE takes neither from them.
    u.Setze("XDG_CURRENT_DESKTOP", "KDE");
    o.Schreibe("kdeglobals", "[General]\nAccentColor=61,174,233\n[Colors:Window]\nBackgroundNormal=35,38,41\n");
    const SystemDarstellung k = Darstellungsquellen::LiesSystem();
    EXPECT_TRUE(k.Dunkel);
    EXPECT_EQ(k.Systemschrift, "Noto Sans");
    EXPECT_FALSE(k.BewegungReduziert);
}

TEST(Darstellungsquellen, gsettings_gets_only_the_standard_streams_and_is_killed_after_2000_ms)
{
    Ordner o;
    Umgebung u;
    // The private folder comes first, so the script is found before the real program; the system
    // folders stay because the script needs sleep.
    u.Setze("PATH", o.pfad + ":/usr/bin:/bin");
    // Tells whether it got descriptor 20 and its arguments, then hangs
    // when asked to.
    o.Schreibe("gsettings",
        "#!/bin/sh\n[ -e /proc/$$/fd/20 ] && echo offen || echo zu\necho \"$1|$2|$3\"\n"
        "[ \"$3\" = haengt ] && exec sleep 30\nexit 0\n",
        true);
    // One of ours left open without close-on-exec must not reach it.
    const int offen = ::dup2(::open("/dev/null", O_RDONLY), 20);
    // A descriptor made by dup2 never carries close-on-exec, so it would survive exec unless the
    // child's side closes it.
    ASSERT_EQ(offen, 20);
    // The text is split at its first blank: "schema" becomes one argument and everything after it
    // the next. "zu" reports that descriptor 20 was not there.
    const Wert antwort = Darstellungsquellen::Gsettings("schema schluessel; rm -rf /");
    ::close(offen);
    // One argument vector, no shell: the rest of the text is one argument.
    EXPECT_EQ(antwort, "zu\nget|schema|schluessel; rm -rf /\n");
    // Without a blank the key is empty, so nothing follows the last bar.
    EXPECT_EQ(Darstellungsquellen::Gsettings("schema"), "zu\nget|schema|\n");

    const std::int64_t anfang = Libc::Millisekunden();
    // The script replaces itself with sleep through exec, so the process that is killed is the one
    // that hangs.
    EXPECT_EQ(Darstellungsquellen::Gsettings("schema haengt"), std::nullopt);
    const std::int64_t dauer = Libc::Millisekunden() - anfang;
    // Ten milliseconds are allowed below the limit of 2000 for rounding between clocks; the upper
    // bound lies far below the 30 seconds of the sleep.
    EXPECT_GE(dauer, 1990);
    EXPECT_LT(dauer, 3000);
    // Reaped: no child of ours is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);

    // The exit status counts as well: output from a program that ends with 1 is discarded.
    o.Schreibe("gsettings", "#!/bin/sh\necho fehl\nexit 1\n", true);
    EXPECT_EQ(Darstellungsquellen::Gsettings("a b"), std::nullopt);
    u.Setze("PATH", o.pfad + "/leer");
    EXPECT_EQ(Darstellungsquellen::Gsettings("a b"), std::nullopt);
}

TEST(Darstellungsquellen, files_beyond_a_mebibyte_or_missing_give_none)
{
    Ordner o;
    o.Schreibe("klein", "[Settings]\n");
    // One byte over the limit is enough for the whole file to be refused; it is not cut down to
    // the limit.
    o.Schreibe("gross", std::string(Darstellungsquellen::kMaxDatei + 1, 'x'));
    EXPECT_EQ(Darstellungsquellen::LeseDatei(o.pfad + "/klein"), "[Settings]\n");
    EXPECT_EQ(Darstellungsquellen::LeseDatei(o.pfad + "/gross"), std::nullopt);
    EXPECT_EQ(Darstellungsquellen::LeseDatei(o.pfad + "/fehlt"), std::nullopt);
    // A folder is no readable file and gives none, like a missing path.
    EXPECT_EQ(Darstellungsquellen::LeseDatei(o.pfad), std::nullopt);
}

TEST(DarstellungsAbo, one_reading_at_a_time_and_only_changes_are_taken)
{
    // The two queues stand in for the background thread and the way back to the UI thread. A job
    // runs only when the test calls it, so each state in between can be checked.
    std::vector<std::function<void()>> hintergrund;
    std::vector<std::function<void()>> zurueck;
    std::vector<SystemDarstellung> gemeldet;
    int gelesen = 0;
    SystemDarstellung wert;
    DarstellungsAbo abo([&] { ++gelesen; return wert; },
        [&](std::function<void()> job) { hintergrund.push_back(std::move(job)); },
        [&](std::function<void()> job) { zurueck.push_back(std::move(job)); },
        [&](const SystemDarstellung& d) { gemeldet.push_back(d); });
    // The first call reads at once and keeps the value; the second returns the kept one, so the
    // counter stays at 1.
    EXPECT_EQ(abo.Lies(), wert);
    EXPECT_EQ(abo.Lies(), wert);
    EXPECT_EQ(gelesen, 1);
    // Two activations in quick succession: one reading.
    abo.Pruefe();
    abo.Pruefe();
    ASSERT_EQ(hintergrund.size(), 1u);
    // Changed after the check was requested but before its job runs: the source is read inside the
    // job, so the new value is the one found.
    wert.Dunkel = true;
    hintergrund[0]();
    ASSERT_EQ(zurueck.size(), 1u);
    // The reading counts as running until its result has been handed back, not merely until the
    // background part is done.
    EXPECT_TRUE(abo.Laeuft());
    zurueck[0]();
    EXPECT_FALSE(abo.Laeuft());
    ASSERT_EQ(gemeldet.size(), 1u);
    EXPECT_TRUE(gemeldet[0].Dunkel);
    // The same value was already taken over, so it is no change and is refused.
    EXPECT_FALSE(abo.Uebernimm(wert));
}
