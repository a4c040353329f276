/*
 * Works out how the desktop wants programs to look: dark or light, accent colour, system font,
 * contrast and reduced motion. Darstellungsquellen gathers the raw texts from environment
 * variables, settings files and the gsettings program, and LinuxDarstellung::Ermittle weighs them
 * without touching the system itself. DarstellungsAbo keeps the latest result, repeats the reading
 * in the background and reports a change on the UI thread. A source that is absent or unreadable
 * yields no value, and the earlier or built-in choice then stands.
 */
#include "ui/hosts/linux/LinuxDarstellung.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/LinuxUebersetzung.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zerant::UI::Linux {

namespace {

using Wert = LinuxDarstellung::Wert;

std::string Klein(std::string_view s)
{
    return KleinInvariant(s);
}

// Only the text is folded, so the part searched for must be given in lower case.
bool Enthaelt(std::string_view text, std::string_view teil)
{
    return Klein(text).find(teil) != std::string::npos;
}

// from_chars takes no leading "+"; a setting written by hand may carry one.
template <typename T>
std::optional<T> Zahl(std::string_view text)
{
    text = Trimme(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    T wert{};
    const auto [ende, fehler] = std::from_chars(text.data(), text.data() + text.size(), wert);
    // The number must fill the whole text: "12pt" gives none, and so does a value outside the
    // type's range. from_chars ignores the locale, so the decimal sign stays a point.
    if (fehler != std::errc() || ende != text.data() + text.size())
        return std::nullopt;
    return wert;
}

std::string Kuerze(std::string_view text)
{
    const std::u16string einheiten = Utf8ZuUtf16(text);
    return Utf16ZuUtf8(LinuxText::KuerzeZeichen(einheiten, LinuxDarstellung::kMaxSchrift));
}

std::optional<std::string> Schluessel(const std::map<std::string, std::string>& ini, const std::string& name)
{
    if (auto it = ini.find(name); it != ini.end())
        return it->second;
    return std::nullopt;
}

// Splits 0xRRGGBB by shifts: 0x3584E4 becomes 53, 132, 228, fully opaque.
constexpr Graphics::Color Farbe(std::uint32_t rgb) noexcept
{
    return { 255, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
        static_cast<std::uint8_t>(rgb) };
}

}

// The value is a list separated by colons, and the first known entry wins: "ubuntu:GNOME" gives
// kGnome, "KDE:GNOME" gives kKde.
std::int32_t LinuxDarstellung::Desktop(const Wert& wert)
{
    if (!wert || wert->empty())
        return kAndere;
    std::string_view rest = *wert;
    while (true) {
        const std::size_t doppelpunkt = rest.find(':');
        const std::string eintrag = Klein(Trimme(rest.substr(0, doppelpunkt)));
        if (eintrag == "gnome")
            return kGnome;
        if (eintrag == "kde")
            return kKde;
        if (doppelpunkt == std::string_view::npos)
            return kAndere;
        rest.remove_prefix(doppelpunkt + 1);
    }
}

// Collects the keys of one section, whose name must match in case. A section that appears twice is
// merged, and no text gives an empty map.
std::map<std::string, std::string> LinuxDarstellung::LeseIni(const Wert& text, std::string_view abschnitt)
{
    std::map<std::string, std::string> werte;
    if (!text)
        return werte;
    std::string_view rest = *text;
    bool drin = false;
    for (std::size_t zeilen = 0; zeilen < kMaxZeilen && !rest.empty(); ++zeilen) {
        // A "\r\n" ends two lines here; the empty one between is skipped but still counts towards
        // kMaxZeilen.
        const std::size_t umbruch = rest.find_first_of("\r\n");
        std::string_view zeile = Trimme(rest.substr(0, umbruch));
        rest = umbruch == std::string_view::npos ? std::string_view() : rest.substr(umbruch + 1);
        if (zeile.empty() || zeile.front() == '#' || zeile.front() == ';')
            continue;
        if (zeile.front() == '[') {
            // A header that is malformed or names another section ends the current one. "[]" fails
            // the size test.
            drin = zeile.size() > 2 && zeile.back() == ']' && zeile.substr(1, zeile.size() - 2) == abschnitt;
            continue;
        }
        const std::size_t gleich = zeile.find('=');
        if (!drin || gleich == std::string_view::npos || gleich == 0)
            continue;
        // The first "=" splits, so "a=b=c" gives the value "b=c". Since emplace does not
        // overwrite, the first of two equal keys counts.
        werte.emplace(std::string(Trimme(zeile.substr(0, gleich))), std::string(Trimme(zeile.substr(gleich + 1))));
    }
    return werte;
}

// Reads "61,174,233" as red, green and blue. Parts after the third, such as an alpha value, are
// ignored; fewer than three or a part that is no number gives none.
std::optional<Graphics::Color> LinuxDarstellung::LeseRgb(std::string_view text)
{
    std::vector<std::string_view> teile;
    while (teile.size() < 3) {
        const std::size_t komma = text.find(',');
        teile.push_back(Trimme(text.substr(0, komma)));
        if (komma == std::string_view::npos)
            break;
        text.remove_prefix(komma + 1);
    }
    if (teile.size() < 3)
        return std::nullopt;
    std::uint8_t kanal[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<long long> wert = Zahl<long long>(teile[i]);
        if (!wert)
            return std::nullopt;
        // The low eight bits are kept, so 300 becomes 44.
        kanal[i] = static_cast<std::uint8_t>(static_cast<unsigned long long>(*wert) & 0xFF);
    }
    return Graphics::Color{ 255, kanal[0], kanal[1], kanal[2] };
}

std::optional<Graphics::Color> LinuxDarstellung::GnomeAkzent(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::uint32_t> kTabelle[] = { { "blue", 0x3584E4 },
        { "teal", 0x2190A4 }, { "green", 0x3A944A }, { "yellow", 0xC88800 }, { "orange", 0xED5B00 },
        { "red", 0xE62D42 }, { "pink", 0xD56199 }, { "purple", 0x9141AC }, { "slate", 0x6F8396 } };
    for (const auto& [n, rgb] : kTabelle) {
        if (n == name)
            return Farbe(rgb);
    }
    return std::nullopt;
}

// Drops a trailing size: "Noto Sans 11" gives "Noto Sans". A last word that is no number stays, as
// in "Cantarell Bold".
std::string LinuxDarstellung::Familie(std::string_view text)
{
    text = Trimme(text);
    const std::size_t blank = text.find_last_of(' ');
    if (blank != std::string_view::npos && blank >= 1 && Zahl<double>(text.substr(blank + 1)))
        text = Trimme(text.substr(0, blank));
    return Kuerze(text);
}

// Strips the line end and single quotes that gsettings prints around strings: 'prefer-dark' loses
// its quotes, a bare true passes unchanged, and an empty string in quotes counts as no value.
Wert LinuxDarstellung::Ohne(const Wert& wert)
{
    if (!wert)
        return std::nullopt;
    std::string_view t = Trimme(*wert);
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'')
        t = t.substr(1, t.size() - 2);
    if (t.empty())
        return std::nullopt;
    return std::string(t);
}

// The weights add up to 1, so black gives 0 and white 1. For 49, 54, 59 the sum is about 53.3,
// which gives 0.21.
double LinuxDarstellung::Helligkeit(const Graphics::Color& farbe) noexcept
{
    return (0.2126 * farbe.R + 0.7152 * farbe.G + 0.0722 * farbe.B) / 255;
}

// Later sources override earlier ones, so the order of the steps is the order of precedence:
// built-in defaults, the GTK settings, then those of the desktop. Moving a block changes which
// setting wins.
SystemDarstellung LinuxDarstellung::Ermittle(std::int32_t desktop, const Gnome& gnome, const Wert& kdeglobals,
    const Wert& gtk, const Wert& gtkThema, const Wert& animationen)
{
    const bool kde = desktop == kKde;
    SystemDarstellung d;
    d.Systemschrift = kde ? "Noto Sans" : "Cantarell";
    d.Akzent = Farbe(kde ? 0x3DAEE9 : 0x3584E4);

    const auto einstellungen = LeseIni(gtk, "Settings");
    if (const auto dunkel = Schluessel(einstellungen, "gtk-application-prefer-dark-theme"))
        d.Dunkel = *dunkel == "1" || Klein(*dunkel) == "true";
    if (const auto thema = Schluessel(einstellungen, "gtk-theme-name"); thema && Enthaelt(*thema, "dark"))
        d.Dunkel = true;
    if (const auto schrift = Schluessel(einstellungen, "gtk-font-name")) {
        if (std::string f = Familie(*schrift); !f.empty())
            d.Systemschrift = std::move(f);
    }
    // GTK_THEME names the variant after a colon, as in "Adwaita:dark". It can switch dark on but
    // not off.
    if (gtkThema && Enthaelt(*gtkThema, ":dark"))
        d.Dunkel = true;
    if (const auto an = Schluessel(einstellungen, "gtk-enable-animations"); an && (*an == "0" || Klein(*an) == "false"))
        d.BewegungReduziert = true;

    if (kde) {
        const auto allgemein = LeseIni(kdeglobals, "General");
        if (const auto akzent = Schluessel(allgemein, "AccentColor")) {
            if (const auto farbe = LeseRgb(*akzent))
                d.Akzent = *farbe;
        }
        if (const auto schema = Schluessel(allgemein, "ColorScheme"); schema && Enthaelt(*schema, "dark"))
            d.Dunkel = true;
        if (const auto schrift = Schluessel(allgemein, "font")) {
            // The family stands before the first comma, as in "Noto Sans,10,-1,5", so there is no
            // trailing size for Familie to remove.
            const std::string f = Kuerze(Trimme(std::string_view(*schrift).substr(0, schrift->find(','))));
            if (!f.empty())
                d.Systemschrift = f;
        }
        const auto fenster = LeseIni(kdeglobals, "Colors:Window");
        // The real window colour has the last word in both directions: a light background clears a
        // dark setting taken from GTK or from the scheme's name.
        if (const auto hinten = Schluessel(fenster, "BackgroundNormal")) {
            if (const auto farbe = LeseRgb(*hinten))
                d.Dunkel = Helligkeit(*farbe) < 0.5;
        }
        const auto kdeAbschnitt = LeseIni(kdeglobals, "KDE");
        if (const auto faktor = Schluessel(kdeAbschnitt, "AnimationDurationFactor")) {
            if (const auto wert = Zahl<double>(*faktor); wert && *wert == 0)
                d.BewegungReduziert = true;
        }
    } else {
        // "default" or no value leaves what GTK said; any other value than "prefer-dark", such as
        // "prefer-light", switches dark off.
        if (const auto schema = Ohne(gnome.FarbSchema)) {
            if (*schema == "prefer-dark")
                d.Dunkel = true;
            else if (*schema != "default")
                d.Dunkel = false;
        }
        if (const auto akzent = Ohne(gnome.Akzent)) {
            if (const auto farbe = GnomeAkzent(*akzent))
                d.Akzent = *farbe;
        }
        if (const auto schrift = Ohne(gnome.Schrift)) {
            if (std::string f = Familie(*schrift); !f.empty())
                d.Systemschrift = std::move(f);
        }
        // A missing value compares unequal to "true", so it means no high contrast.
        d.HoherKontrast = Ohne(gnome.HoherKontrast) == "true";
        if (Ohne(animationen) == "false")
            d.BewegungReduziert = true;
    }
    return d;
}

SystemDarstellung Darstellungsquellen::Lies(const Umgebung& umgebung, const Datei& datei, const Einstellung& gsettings)
{
    if (!umgebung)
        throw ArgumentNullException("umgebung");
    if (!datei)
        throw ArgumentNullException("datei");
    if (!gsettings)
        throw ArgumentNullException("gsettings");
    const std::int32_t desktop = LinuxDarstellung::Desktop(umgebung("XDG_CURRENT_DESKTOP"));
    const auto ohneSchraegstrich = [](std::string s) {
        while (!s.empty() && s.back() == '/')
            s.pop_back();
        return s;
    };
    std::string ordner;
    // An empty XDG_CONFIG_HOME counts as unset. Trailing slashes go first, so "/home/a/" leads to
    // "/home/a/.config".
    if (const Wert xdg = umgebung("XDG_CONFIG_HOME"); xdg && !xdg->empty())
        ordner = ohneSchraegstrich(*xdg);
    else
        ordner = ohneSchraegstrich(umgebung("HOME").value_or("")) + "/.config";
    LinuxDarstellung::Gnome gnome;
    Wert kdeglobals;
    Wert animationen;
    // Unknown desktops are asked like GNOME, matching the branch in Ermittle. With LiesSystem each
    // question starts a program with its own deadline, so the waits can add up.
    if (desktop != LinuxDarstellung::kKde) {
        gnome.FarbSchema = gsettings("org.gnome.desktop.interface color-scheme");
        gnome.Akzent = gsettings("org.gnome.desktop.interface accent-color");
        gnome.Schrift = gsettings("org.gnome.desktop.interface font-name");
        gnome.HoherKontrast = gsettings("org.gnome.desktop.a11y.interface high-contrast");
        animationen = gsettings("org.gnome.desktop.interface enable-animations");
    } else {
        kdeglobals = datei(ordner + "/kdeglobals");
    }
    const Wert gtk = datei(ordner + "/gtk-3.0/settings.ini");
    return LinuxDarstellung::Ermittle(desktop, gnome, kdeglobals, gtk, umgebung("GTK_THEME"), animationen);
}

SystemDarstellung Darstellungsquellen::LiesSystem()
{
    return Lies(
        [](const char* name) -> Wert {
            const char* wert = std::getenv(name);
            return wert ? Wert(wert) : std::nullopt;
        },
        &LeseDatei, &Gsettings);
}

Wert Darstellungsquellen::LeseDatei(const std::string& pfad)
{
    try {
        struct stat info {};
        // Asking stat before opening keeps out a named pipe, whose opening could block.
        if (::stat(pfad.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
            || static_cast<std::uint64_t>(info.st_size) > kMaxDatei)
            return std::nullopt;
        std::ifstream datei(pfad, std::ios::binary);
        if (!datei)
            return std::nullopt;
        std::string text;
        // The extra byte shows whether a file at the size limit has grown since stat. Reading past
        // the end sets failbit in the normal case, so only bad() is tested below.
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
        datei.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (datei.bad() || static_cast<std::uint64_t>(datei.gcount()) > kMaxDatei)
            return std::nullopt;
        text.resize(static_cast<std::size_t>(datei.gcount()));
        return Utf8Repariert(text);
    } catch (...) {
        return std::nullopt;
    }
}

// Runs "gsettings get" with the schema and key split at the first blank, without a shell. Output
// is accepted only when the program ends with status 0 in time and within the size limit. Its line
// end stays in the text, for Ohne to trim.
Wert Darstellungsquellen::Gsettings(const std::string& schemaUndSchluessel)
{
    const std::size_t blank = schemaUndSchluessel.find(' ');
    std::string schema = schemaUndSchluessel.substr(0, blank);
    std::string schluessel = blank == std::string::npos ? std::string() : schemaUndSchluessel.substr(blank + 1);
    int rohr[2];
    if (Libc::Pipe2(rohr, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    // The pipe must become standard output before the closing from 3 upwards removes its original
    // number.
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
    posix_spawn_file_actions_addopen(&aktionen, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&aktionen, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of ours beyond the three standard streams reaches the child,
    // whatever another part of the process left open without O_CLOEXEC.
    posix_spawn_file_actions_addclosefrom_np(&aktionen, 3);
    char programm[] = "gsettings";
    char get[] = "get";
    char* argv[] = { programm, get, schema.data(), schluessel.data(), nullptr };
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, programm, &aktionen, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&aktionen);
    // Our copy of the write end has to go, or the pipe would stay open and the read below would
    // not see the end.
    Libc::Close(rohr[1]);
    if (rc != 0) {
        Libc::Close(rohr[0]);
        return std::nullopt;
    }
    // One deadline covers both the output and the program's exit.
    const std::int64_t anfang = Libc::Millisekunden();
    std::string ausgabe;
    bool zuLang = false;
    bool ende = false;
    while (!ende) {
        const std::int64_t rest = kFrist - (Libc::Millisekunden() - anfang);
        if (rest <= 0)
            break;
        PollEintrag eintrag{ rohr[0], Libc::kPollIn, 0 };
        const int r = Libc::Poll(&eintrag, 1, static_cast<int>(rest));
        if (r < 0 && Libc::LetzterFehler() != Libc::kEintr)
            break;
        if (r <= 0)
            continue;
        char puffer[1024];
        const std::int64_t n = Libc::Read(rohr[0], puffer, sizeof puffer);
        if (n < 0 && Libc::LetzterFehler() == Libc::kEintr)
            continue;
        if (n <= 0) {
            ende = true;
            break;
        }
        // Too much output is still read but dropped, so the program does not block on a full pipe.
        // Four bytes per character is a rough bound; the exact limit is checked in UTF-16 units at
        // the end.
        if (ausgabe.size() + static_cast<std::size_t>(n) > kMaxAusgabe * 4)
            zuLang = true;
        else
            ausgabe.append(puffer, static_cast<std::size_t>(n));
    }
    Libc::Close(rohr[0]);
    int status = 0;
    pid_t fertig = 0;
    // The end of output can come before the exit, so waitpid is asked every 2 ms: 0 means still
    // running. If reading used up the time, the loop is skipped and the 0 leads to the kill.
    while (Libc::Millisekunden() - anfang < kFrist) {
        fertig = ::waitpid(pid, &status, WNOHANG);
        if (fertig != 0)
            break;
        ::usleep(2000);
    }
    if (fertig == 0) {
        // Killed and reaped: no zombie is left behind.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }
    if (fertig < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || zuLang || !ende)
        return std::nullopt;
    std::string text = Utf8Repariert(ausgabe);
    if (Utf8ZuUtf16(text).size() > kMaxAusgabe)
        return std::nullopt;
    return text;
}

// m_selbst holds this object's address and dies with it, so a weak reference tells a late result
// whether the object still exists.
DarstellungsAbo::DarstellungsAbo(Lesen lesen, ImHintergrund hintergrund, Zurueck zurueck, Geaendert geaendert)
    : m_lesen(std::move(lesen))
    , m_hintergrund(std::move(hintergrund))
    , m_zurueck(std::move(zurueck))
    , m_geaendert(std::move(geaendert))
    , m_selbst(std::make_shared<DarstellungsAbo*>(this))
{
}

// The first call reads on the caller's thread and may wait for it; later calls return the stored
// value. No change is reported here.
SystemDarstellung DarstellungsAbo::Lies()
{
    if (!m_aktuell)
        m_aktuell = m_lesen();
    return *m_aktuell;
}

// Starts one reading at a time; a call while one is running is dropped, not queued. The worker
// gets copies of the functions and does not touch this object, which may be gone before it
// finishes.
void DarstellungsAbo::Pruefe()
{
    if (m_laeuft)
        return;
    m_laeuft = true;
    std::weak_ptr<DarstellungsAbo*> selbst = m_selbst;
    m_hintergrund([lesen = m_lesen, zurueck = m_zurueck, selbst] {
        std::optional<SystemDarstellung> d;
        try {
            d = lesen();
        } catch (const std::exception&) {
            // Nothing may leave the worker thread: a failed reading keeps the
            // appearance we have, and the next activation reads again.
        }
        zurueck([selbst, d] {
            // Back on the UI thread, where the subscription lives and dies.
            if (const auto abo = selbst.lock()) {
                (*abo)->m_laeuft = false;
                // The running flag is already down, so a handler called from Uebernimm may start
                // the next check.
                if (d)
                    (*abo)->Uebernimm(*d);
            }
        });
    });
}

// Returns whether the appearance changed; an equal one raises no event, while the first one counts
// as a change.
bool DarstellungsAbo::Uebernimm(const SystemDarstellung& darstellung)
{
    if (m_aktuell && *m_aktuell == darstellung)
        return false;
    // Stored before the handler runs, so a call of Lies from there returns the new value.
    m_aktuell = darstellung;
    if (m_geaendert)
        m_geaendert(darstellung);
    return true;
}

}
