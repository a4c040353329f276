/*
 * Collects font faces and hands out the one that suits a family, a style or a character. A folder
 * scan maps the accepted files and stores an entry per face with just the facts for matching; Lade
 * parses the face when Finde first chooses it. Finde remembers answers per family and style, Kette
 * per style, and a new entry discards both memories. Failures of single files become messages, up
 * to a cap. m_sperre guards entries, messages and the family memory; methods holding it call
 * others that lock it again, so it must be recursive.
 */
#include "ui/text/faces/Schriftbibliothek.h"

#include "ui/text/faces/Schriftabgleich.h"
#include "ui/text/faces/Schriftkopf.h"

#include "base/Datei.h"
#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Zerant::UI::Text {

namespace {

// The dot belongs to each ending because path::extension() returns it too.
constexpr std::array<std::string_view, 6> kEndungen{".ttf", ".otf", ".ttc", ".otc", ".woff", ".woff2"};
const std::string kKeineDatei = "Keine lesbare reguläre Datei (Gerät oder leer); übersprungen.";

std::string DeckelText(std::int64_t wert, std::string_view was)
{
    return "Deckel von " + std::to_string(wert) + " " + std::string(was) + " erreicht; der Rest wird übersprungen.";
}

// The German message of a system error, as the file helpers word it.
std::string Systemfehler(int fehler, const std::filesystem::path& pfad)
{
    try {
        // This call has to throw an Exception: the message is taken from it, and no return follows
        // the try block.
        WirfDateifehler(fehler, pfad, "Lesen");
    } catch (const Exception& e) {
        return e.what();
    }
}

// Closes the descriptor on whichever path LeseDatei leaves. Copying is barred because two owners
// would close the same number twice, and the second close could hit a file opened since.
class Deskriptor {
public:
    explicit Deskriptor(int fd) noexcept : m_fd(fd) {}
    ~Deskriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Deskriptor(const Deskriptor&) = delete;
    Deskriptor& operator=(const Deskriptor&) = delete;
    int Fd() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Runs `lies`; the text of a failure a damaged font raises, empty when
// there was none.
template <class F>
std::string Fehlertext(F&& lies)
{
    // Callers take an empty text as success. Exceptions not listed here, such as bad_alloc, pass
    // through.
    try {
        lies();
        return {};
    } catch (const InvalidDataException& e) {
        return e.what();
    } catch (const ArgumentException& e) {
        return e.what();
    } catch (const std::out_of_range& e) {
        return e.what();
    } catch (const std::overflow_error& e) {
        return e.what();
    } catch (const std::length_error& e) {
        return e.what();
    }
}

// Both the family memory and the candidate search compare names in this form, so "Arial" and
// "ARIAL" are one family.
std::string Familienschluessel(std::string_view familie)
{
    return GrossInvariant(familie);
}

}

std::string SchriftMeldung::ToString() const
{
    return RecordText("SchriftMeldung").Feld("Quelle", Quelle).Feld("Text", Text).Str();
}

// The object owns the mapping. Nothing may point into the bytes once it is gone, since reading
// them after munmap is invalid.
Schriftdatei::~Schriftdatei()
{
    if (m_adresse)
        ::munmap(m_adresse, m_laenge);
}

// Scans nothing yet. m_ketten gets an empty store at once because Kette uses the loaded pointer
// without a null check.
Schriftbibliothek::Schriftbibliothek(std::int64_t maxDateigroesse, std::int32_t maxDateien, std::int32_t maxSchriften)
    : m_kette(Standardersatzkette(Systemschriftordner::Aktuelle)),
      m_ketten(std::make_shared<Kettenspeicher>()),
      m_maxDateigroesse(maxDateigroesse),
      m_maxDateien(maxDateien),
      m_maxSchriften(maxSchriften)
{
}

// The order is the priority: Rueckfall takes the first family that yields a face, and FuerZeichen
// the first face that can draw the character.
std::vector<std::string> Schriftbibliothek::Standardersatzkette(Systemart art)
{
    switch (art) {
    case Systemart::Windows:
        return {"Segoe UI", "Segoe UI Symbol", "Segoe UI Emoji", "Yu Gothic UI", "Malgun Gothic", "Nirmala UI",
                "Leelawadee UI", "Ebrima"};
    case Systemart::Linux:
        return {"Noto Sans",       "DejaVu Sans",          "Noto Sans CJK SC", "Noto Sans Arabic",
                "Noto Sans Hebrew", "Noto Sans Devanagari", "Noto Sans Thai",   "Noto Color Emoji"};
    case Systemart::MacOS:
    case Systemart::IOS:
        return {"Helvetica Neue", "PingFang SC",         "Hiragino Sans", "Apple SD Gothic Neo",
                "Geeza Pro",      "Kohinoor Devanagari", "Thonburi",      "Apple Color Emoji"};
    case Systemart::Android:
        return {"Roboto",           "Noto Sans CJK JP", "Noto Naskh Arabic", "Noto Sans Hebrew", "Noto Sans Devanagari",
                "Noto Sans Thai",   "Noto Color Emoji"};
    }
    return {};
}

// Looks at the ending alone, in either case, so "A.TTF" passes. Whether the content is a font
// shows later, in Registriere.
bool Schriftbibliothek::IstAkzeptiert(const std::filesystem::path& pfad) noexcept
{
    const std::string endung = pfad.extension().string();
    return std::any_of(kEndungen.begin(), kEndungen.end(),
                       [&](std::string_view e) { return GleichOhneAsciiFall(endung, e); });
}

void Schriftbibliothek::Melde(const std::string& quelle, const std::string& text)
{
    std::scoped_lock sperre(m_sperre);
    MeldeUnterSperre(quelle, text);
}

// The caller must hold m_sperre. When the cap is reached, one last message announces the silence,
// so the list grows to at most kMeldungenDeckel + 1.
void Schriftbibliothek::MeldeUnterSperre(const std::string& quelle, const std::string& text)
{
    if (m_unterdrueckt)
        return;
    if (m_meldungen.size() < static_cast<std::size_t>(kMeldungenDeckel)) {
        m_meldungen.push_back({quelle, text});
        return;
    }
    m_meldungen.push_back(
        {quelle, "Weitere Meldungen unterdrückt (Deckel " + std::to_string(kMeldungenDeckel) + ")."});
    m_unterdrueckt = true;
}

std::vector<SchriftMeldung> Schriftbibliothek::Meldungen() const
{
    std::scoped_lock sperre(m_sperre);
    return m_meldungen;
}

// Copies the entries themselves, not the pointers, so a face that Lade fills in later does not
// show up in a list handed out before.
std::vector<SchriftEintrag> Schriftbibliothek::Eintraege() const
{
    std::scoped_lock sperre(m_sperre);
    std::vector<SchriftEintrag> kopie;
    kopie.reserve(m_eintraege.size());
    for (const auto& e : m_eintraege)
        kopie.push_back(*e);
    return kopie;
}

// A negative cap counts as 0; cast directly it would become a huge number. The answer may be out
// of date once the lock is released, so Registriere checks again before adding.
bool Schriftbibliothek::EintraegeVoll() const
{
    std::scoped_lock sperre(m_sperre);
    return m_eintraege.size() >= static_cast<std::size_t>(std::max(m_maxSchriften, 0));
}

std::int32_t Schriftbibliothek::DurchsucheSystemschriften()
{
    const auto ordner = Systemschriftordner::Ermittle();
    std::int32_t summe = 0;
    // The 1 marks these faces as system fonts, which Finde considers only if no face of kind 0
    // bears the family name.
    for (const auto& o : ordner)
        summe += DurchsucheOrdner(o, 1);
    if (summe == 0) {
        std::string quelle;
        // If no folder was found, the message names the places that were candidates instead.
        for (const auto& o : ordner.empty() ? Systemschriftordner::Kandidaten() : ordner)
            quelle += (quelle.empty() ? "" : ":") + o;
        Melde(quelle, "Keine Schrift gefunden; ohne Schriften bleibt jeder Text unsichtbar.");
    }
    return summe;
}

// Walks the tree with a stack of its own instead of recursion and returns the number of faces
// registered, which a collection can raise above the number of files. Reaching a cap ends the
// whole scan, but what was registered before stays.
std::int32_t Schriftbibliothek::DurchsucheOrdner(const std::filesystem::path& ordner, std::int32_t art)
{
    std::error_code fehler;
    if (ordner.empty() || !std::filesystem::is_directory(ordner, fehler)) {
        Melde(ordner.string(), "Ordner nicht gefunden.");
        return 0;
    }
    std::int32_t registriert = 0;
    std::int32_t eintraege = 0;
    // Each item is a folder with its depth, starting at 0. A folder at depth kTiefe is still read,
    // but its subfolders are not entered.
    std::vector<std::pair<std::filesystem::path, std::int32_t>> stapel{{ordner, 0}};
    while (!stapel.empty()) {
        // The pair is taken over before pop_back destroys the element on the stack.
        const auto [aktuell, tiefe] = std::move(stapel.back());
        stapel.pop_back();
        std::filesystem::directory_iterator it(aktuell, fehler);
        if (fehler) {
            // Folders without read permission are passed over silently; other errors are reported,
            // and the scan goes on with the next folder.
            if (fehler != std::errc::permission_denied)
                Melde(aktuell.string(), Systemfehler(fehler.value(), aktuell));
            continue;
        }
        // increment with an error code does not throw on a read error but sets the iterator to the
        // end, so the loop stops and the error is reported after it.
        for (; it != std::filesystem::directory_iterator(); it.increment(fehler)) {
            const auto& pfad = it->path();
            if (pfad.filename().string().starts_with('.'))
                continue;
            // Counts over the whole tree, including folders and files that are no fonts, so that a
            // huge folder cannot hold up the scan without limit. Names with a leading dot are not
            // counted.
            if (++eintraege > kEintraegeDeckel) {
                Melde(ordner.string(), DeckelText(kEintraegeDeckel, "Einträgen"));
                return registriert;
            }
            std::error_code artFehler;
            const auto status = it->symlink_status(artFehler);
            // A link is judged by its target: one to a folder is dropped, while one to a file goes
            // on to the checks below.
            if (std::filesystem::is_symlink(status) ? std::filesystem::is_directory(pfad, artFehler)
                                                    : std::filesystem::is_directory(status)) {
                // Links to folders are never entered: they may loop or leave the tree.
                if (!std::filesystem::is_symlink(status) && tiefe < kTiefe)
                    stapel.emplace_back(pfad, tiefe + 1);
                continue;
            }
            if (!IstAkzeptiert(pfad))
                continue;
            // Asked before the file is opened, so that a full library maps no further files.
            if (EintraegeVoll()) {
                Melde(ordner.string(), DeckelText(m_maxSchriften, "Schriften"));
                return registriert;
            }
            // m_gelesen is a member and keeps counting across scans. fetch_add returns the old
            // value, hence the + 1: with a cap of 3 the fourth file gets 4 and ends the scan.
            // Files that later prove unreadable count too.
            if (m_gelesen.fetch_add(1) + 1 > m_maxDateien) {
                Melde(ordner.string(), DeckelText(m_maxDateien, "Schriftdateien"));
                return registriert;
            }
            // The mapping lasts only for this statement, which is why the faces are registered as
            // not kept and Lade opens the file again.
            if (const auto datei = LeseDatei(pfad))
                registriert += Registriere(datei->Daten(), pfad.string(), art, false);
        }
        if (fehler && fehler != std::errc::permission_denied)
            Melde(aktuell.string(), Systemfehler(fehler.value(), aktuell));
    }
    return registriert;
}

// Maps a file read-only, or reports the reason and returns null. The checks are made twice, by
// path before opening and on the open descriptor after it, because the file may change in between.
std::unique_ptr<Schriftdatei> Schriftbibliothek::LeseDatei(const std::filesystem::path& pfad)
{
    const std::string quelle = pfad.string();
    const std::string zuGross =
        "Datei grösser als " + std::to_string(m_maxDateigroesse) + " Bytes; übersprungen.";
    struct stat vorher{};
    if (::stat(pfad.c_str(), &vorher) != 0) {
        // errno is saved first, because the work on the message may overwrite it.
        const int e = errno;
        Melde(quelle, e == ENOENT || e == ENOTDIR ? "Datei nicht gefunden." : Systemfehler(e, pfad));
        return nullptr;
    }
    if (!S_ISREG(vorher.st_mode) || vorher.st_size == 0) {
        Melde(quelle, kKeineDatei);
        return nullptr;
    }
    if (vorher.st_size > m_maxDateigroesse) {
        Melde(quelle, zuGross);
        return nullptr;
    }
    // Non-blocking, so that a FIFO put in place after the stat cannot hang
    // start-up; the fstat then proves it is still the same regular file.
    const Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Fd() < 0) {
        const int e = errno;
        Melde(quelle, e == ENOENT ? "Datei nicht gefunden." : Systemfehler(e, pfad));
        return nullptr;
    }
    struct stat jetzt{};
    if (::fstat(fd.Fd(), &jetzt) != 0) {
        Melde(quelle, Systemfehler(errno, pfad));
        return nullptr;
    }
    // The same device and inode mean that the opened file is the one examined by stat.
    if (!S_ISREG(jetzt.st_mode) || jetzt.st_dev != vorher.st_dev || jetzt.st_ino != vorher.st_ino ||
        jetzt.st_size == 0) {
        Melde(quelle, kKeineDatei);
        return nullptr;
    }
    // The file may have grown since the first check, so the limit is applied again to the size
    // that is then mapped.
    if (jetzt.st_size > m_maxDateigroesse) {
        Melde(quelle, zuGross);
        return nullptr;
    }
    const auto laenge = static_cast<std::size_t>(jetzt.st_size);
    // The mapping remains valid after the descriptor is closed on return. Failure is reported as
    // MAP_FAILED, not as null.
    void* adresse = ::mmap(nullptr, laenge, PROT_READ, MAP_PRIVATE, fd.Fd(), 0);
    if (adresse == MAP_FAILED) {
        Melde(quelle, Systemfehler(errno, pfad));
        return nullptr;
    }
    return std::make_unique<Schriftdatei>(adresse, laenge);
}

// Adds the faces of a font or a collection and returns how many were added. With behalten set, a
// face is parsed now and held by its entry, so Lade needs no file for it; otherwise quelle must be
// a path that can be opened later.
std::int32_t Schriftbibliothek::Registriere(std::span<const std::uint8_t> daten, const std::string& quelle,
                                            std::int32_t art, bool behalten)
{
    std::int32_t anzahl = 0;
    try {
        anzahl = Schrift::AnzahlInSammlung(daten);
    } catch (const InvalidDataException& e) {
        Melde(quelle, e.what());
        return 0;
    }
    std::int32_t registriert = 0;
    for (std::int32_t i = 0; i < anzahl; ++i) {
        // In messages the faces of a collection carry their index, such as "x.ttc #2"; the entry
        // itself keeps the plain source.
        const std::string name = anzahl > 1 ? quelle + " #" + std::to_string(i) : quelle;
        auto eintrag = std::make_shared<SchriftEintrag>();
        const std::string fehler = Fehlertext([&] {
            // A face not kept is parsed on its first use: only what
            // matching needs is read now.
            if (!behalten) {
                auto kopf = Schriftkopf::Lies(daten, i);
                eintrag->Familie = std::move(kopf.Familie);
                eintrag->Unterfamilie = std::move(kopf.Unterfamilie);
                eintrag->Gewicht = kopf.Gewicht;
                eintrag->Breite = kopf.Breite;
                eintrag->Kursiv = kopf.Kursiv;
                return;
            }
            eintrag->Schrift = Schrift::Laden(daten, i);
            eintrag->Familie = eintrag->Schrift->Familie();
            eintrag->Unterfamilie = eintrag->Schrift->Unterfamilie();
            eintrag->Gewicht = eintrag->Schrift->Gewicht();
            eintrag->Breite = eintrag->Schrift->Breite();
            eintrag->Kursiv = eintrag->Schrift->Kursiv();
        });
        // A damaged face does not stop the others of its collection. The entry stores i, the
        // position in the file, so the gap does not shift later indices.
        if (!fehler.empty()) {
            Melde(name, fehler);
            continue;
        }
        eintrag->Quelle = quelle;
        eintrag->Art = art;
        eintrag->Index = i;
        // The lock is taken only after the parsing, so searches are not held up by it. Other
        // threads may have added faces meanwhile, hence the second look at the cap.
        std::scoped_lock sperre(m_sperre);
        if (m_eintraege.size() >= static_cast<std::size_t>(std::max(m_maxSchriften, 0))) {
            MeldeUnterSperre(quelle, DeckelText(m_maxSchriften, "Schriften"));
            return registriert;
        }
        m_eintraege.push_back(std::move(eintrag));
        // The new face may be a better answer to a search already remembered, including one
        // remembered as not found.
        m_familien.clear();
        // The store is replaced, not emptied. A Kette call still under way holds the old store and
        // puts its chain there, so a result from before this entry does not reach the new one.
        m_ketten.store(std::make_shared<Kettenspeicher>());
        ++registriert;
    }
    return registriert;
}

// Returns the face of an entry, parsing it on first use, or null if the file fails. The lock is
// held throughout, so two threads do not parse the same entry at once.
std::shared_ptr<const Schrift> Schriftbibliothek::Lade(const Eintrag_t& eintrag)
{
    if (!eintrag)
        throw ArgumentNullException("eintrag");
    std::scoped_lock sperre(m_sperre);
    if (eintrag->Schrift)
        return eintrag->Schrift;
    const auto datei = LeseDatei(eintrag->Quelle);
    if (!datei) {
        // Kandidaten leaves out entries marked like this, so later searches do not try the broken
        // file again.
        eintrag->Defekt = true;
        return nullptr;
    }
    const std::string fehler = Fehlertext([&] { eintrag->Schrift = Schrift::Laden(datei->Daten(), eintrag->Index); });
    if (fehler.empty())
        return eintrag->Schrift;
    MeldeUnterSperre(eintrag->Quelle, fehler);
    eintrag->Defekt = true;
    return nullptr;
}

// The width goes into the upper 32 bits and the weight into the lower 32, so width 5 with weight
// 400 is 5 * 2^32 + 400; the slant stands beside them.
Schriftbibliothek::Stil_t Schriftbibliothek::Stil(std::int32_t gewicht, std::int32_t breite, bool kursiv) noexcept
{
    return {(std::uint64_t(std::uint32_t(breite)) << 32) | std::uint32_t(gewicht), kursiv};
}

// Keeps the order of registration, on which Waehle relies to settle ties.
std::vector<Schriftbibliothek::Eintrag_t> Schriftbibliothek::Kandidaten(std::string_view familie, std::int32_t art)
{
    std::scoped_lock sperre(m_sperre);
    const std::string schluessel = Familienschluessel(familie);
    std::vector<Eintrag_t> ergebnis;
    for (const auto& e : m_eintraege) {
        if (e->Art == art && !e->Defekt && Familienschluessel(e->Familie) == schluessel)
            ergebnis.push_back(e);
    }
    return ergebnis;
}

std::shared_ptr<const Schrift> Schriftbibliothek::Finde(std::string_view familie, std::int32_t gewicht,
                                                         std::int32_t breite, bool kursiv)
{
    // Clamping comes before the key is formed, so weights 1000 and 1200 share one remembered
    // answer.
    gewicht = std::clamp(gewicht, 1, 1000);
    breite = std::clamp(breite, 1, 9);
    std::scoped_lock sperre(m_sperre);
    // The reference stays valid because m_sperre is held to the end, and Registriere needs the
    // same lock to clear the map.
    auto& speicher = m_familien[Familienschluessel(familie)];
    const Stil_t stil = Stil(gewicht, breite, kursiv);
    if (const auto it = speicher.find(stil); it != speicher.end())
        return it->second;
    // Faces of kind 0 hide system faces of the same family; the two kinds are not mixed in one
    // choice.
    auto kandidaten = Kandidaten(familie, 0);
    if (kandidaten.empty())
        kandidaten = Kandidaten(familie, 1);
    std::shared_ptr<const Schrift> schrift;
    Eintrag_t gewaehlt;
    // A face that cannot be loaded is struck out and the next best is tried. Each round removes
    // one candidate, so the loop ends.
    while (!schrift && !kandidaten.empty()) {
        gewaehlt = Schriftabgleich::Waehle(kandidaten, gewicht, breite, kursiv);
        schrift = Lade(gewaehlt);
        std::erase(kandidaten, gewaehlt);
    }
    // A face with axes is turned into an instance for the wanted style. Getting the same face back
    // together with an error text means that no instance could be made; the unchanged face then
    // serves and the reason is reported.
    if (schrift && !schrift->Achsen().empty()) {
        const auto instanz = schrift->Instanz(schrift->AchswerteFuer(gewicht, breite, kursiv));
        if (instanz == schrift) {
            if (const std::string grund = schrift->LetzterInstanzFehler(); !grund.empty())
                MeldeUnterSperre(gewaehlt->Quelle, grund);
        }
        schrift = instanz;
    }
    // Null is remembered as well, so a family that is not there costs one search until the next
    // registration.
    speicher[stil] = schrift;
    return schrift;
}

std::shared_ptr<const Schrift> Schriftbibliothek::Rueckfall(std::int32_t gewicht, std::int32_t breite, bool kursiv)
{
    for (const auto& familie : m_kette) {
        if (auto schrift = Finde(familie, gewicht, breite, kursiv))
            return schrift;
    }
    std::string erste;
    {
        // The name is copied under the lock, so that the search below does not depend on the entry
        // list staying as it is.
        std::scoped_lock sperre(m_sperre);
        if (m_eintraege.empty())
            return nullptr;
        erste = m_eintraege.front()->Familie;
    }
    return Finde(erste, gewicht, breite, kursiv);
}

// The chain holds the faces of the fallback families in the style of the given face. Families that
// yield nothing are left out, so the list has no null entries.
std::shared_ptr<const std::vector<std::shared_ptr<const Schrift>>> Schriftbibliothek::Kette(const Schrift& schrift)
{
    const Stil_t stil = Stil(schrift.Gewicht(), schrift.Breite(), schrift.Kursiv());
    // The same store serves for reading and for writing below, even if Registriere puts a new one
    // in its place meanwhile.
    const auto speicher = m_ketten.load();
    {
        std::scoped_lock sperre(speicher->Sperre);
        if (const auto it = speicher->Werte.find(stil); it != speicher->Werte.end())
            return it->second;
    }
    // Built without holding Sperre, since Finde takes m_sperre and may read files. If another
    // thread was faster, emplace keeps its chain and both callers return that one.
    auto faces = std::make_shared<std::vector<std::shared_ptr<const Schrift>>>();
    for (const auto& familie : m_kette) {
        if (auto f = Finde(familie, schrift.Gewicht(), schrift.Breite(), schrift.Kursiv()))
            faces->push_back(std::move(f));
    }
    std::scoped_lock sperre(speicher->Sperre);
    return speicher->Werte.emplace(stil, std::move(faces)).first->second;
}

std::shared_ptr<const Schrift> Schriftbibliothek::FuerZeichen(std::int32_t codePoint,
                                                               const std::shared_ptr<const Schrift>& gewaehlt)
{
    return FuerZeichen(codePoint, gewaehlt, IstEmojiDarstellung(codePoint));
}

std::shared_ptr<const Schrift> Schriftbibliothek::FuerZeichen(std::int32_t codePoint,
                                                               const std::shared_ptr<const Schrift>& gewaehlt, bool emoji)
{
    if (!gewaehlt)
        throw ArgumentNullException("gewaehlt");
    // A face counts as coloured if it has COLR layers or at least one bitmap strike.
    const auto farbig = [](const Schrift& s) { return s.Farbart() != 0 || !s.Stufen().empty(); };
    // For emoji a coloured face of the chain goes before the chosen one, even if that could draw
    // the character in a single colour.
    if (emoji && !farbig(*gewaehlt)) {
        for (const auto& f : *Kette(*gewaehlt)) {
            if (farbig(*f) && f->KannZeichnen(codePoint))
                return f;
        }
    }
    if (gewaehlt->KannZeichnen(codePoint))
        return gewaehlt;
    for (const auto& f : *Kette(*gewaehlt)) {
        if (f->KannZeichnen(codePoint))
            return f;
    }
    // If no face can draw the character, the chosen one is returned, so the caller does not get
    // null.
    return gewaehlt;
}

bool Schriftbibliothek::IstEmojiDarstellung(std::int32_t c) noexcept
{
    // The ranges include both ends and must stay ascending without overlap, because the search
    // below is binary.
    static constexpr std::int32_t kBereiche[][2] = {
        {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
        {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
        {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
        {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
        {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
        {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
        {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
        {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F},
        {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    };
    // Finds the first range that begins after c; only the one before it can contain c. For 0x2615
    // that is 0x2614 to 0x2615, a hit; for 0x231C it is 0x231A to 0x231B, which ends too early.
    // Below 0x231A there is no range before, and the first test prevents a step in front of the
    // table.
    const auto it = std::upper_bound(std::begin(kBereiche), std::end(kBereiche), c,
                                     [](std::int32_t wert, const auto& b) { return wert < b[0]; });
    return it != std::begin(kBereiche) && c <= (*(it - 1))[1];
}

}
