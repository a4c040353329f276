/*
 * Builds an account from a data file and hands out messages that read their content on demand.
 * Opening tries an editing store first and falls back to a read-only one; loading then walks the
 * folder tree under the file's lock and makes one message per contents-table row. The loaders of
 * these messages keep only a source function and the message id. Each call of the source locks the
 * store and asks it for its current file, so a loader can run long after loading but fails once
 * the account is closed.
 */
#include "mailmodel/PstAblage.h"

#include "base/Exception.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "mailmodel/MapiAdressen.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstLtp.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <set>

namespace Zerant::Mail::Modell {

using Global::Office::IMapiMessage;
using Global::Office::MapiBytes;
using Global::Office::MapiPropertyListe;
using Global::Office::PstBearbeiter;
using Global::Office::PstDatei;
using Global::Office::PstLtp;
using Global::Office::PstOrdner;
using Global::Office::PstWert;
using Global::Office::PstZeile;
namespace MapiId = Global::Office::MapiId;
namespace MapiKennzeichen = Global::Office::MapiKennzeichen;
namespace MapiNachrichtFlag = Global::Office::MapiNachrichtFlag;
namespace MapiTyp = Global::Office::MapiTyp;
namespace PstKnotentyp = Global::Office::PstKnotentyp;

namespace {

constexpr const char* kNurLesen = "Nur zum Lesen geöffnet.";
// Goes to the store together with an editor, so unlike the read-only reasons it does not block
// changes there; it is a notice about what they mean for an OST.
constexpr const char* kOst = "OST: Gelesen und Kennzeichen bleiben auf diesem Rechner, sie werden nicht mit dem Server "
                             "abgeglichen. Verschieben, Löschen und neue Mails gehen nur im Programm, das die OST "
                             "angelegt hat.";

// Folders deeper than this below the top are left out with their subtree.
constexpr int kTiefeHoechstens = 32;
// Embedded messages read ahead when a MAPI form is handed out; deeper ones
// are read on demand.
constexpr int kEingebettetHoechstens = 16;

// The contents-table columns a message of the list needs; the others are
// not decoded.
constexpr std::array<std::uint16_t, 16> kZeilenSpalten { MapiId::kSubject, MapiId::kClientSubmitTime,
    MapiId::kSentRepresentingName, MapiId::kSentRepresentingAddressType, MapiId::kSentRepresentingEmailAddress,
    MapiId::kSenderName, MapiId::kSenderAddressType, MapiId::kSenderEmailAddress, MapiId::kDisplayTo,
    MapiId::kMessageDeliveryTime, MapiId::kMessageFlags, MapiId::kHasAttach, MapiId::kFlagStatus,
    MapiId::kLastModificationTime, MapiId::kSenderSmtpAddress, MapiId::kSentRepresentingSmtpAddress };

// State shared by the whole recursion of one load. The references point to locals of Lade, so it
// must not outlive that call.
struct Ladung {
    const PstDatei& Datei;
    const PstAblage::DateiQuelle& Quelle;
    // Folder ids that the file's own properties name as special; LiesOrdner prefers them to a
    // guess from the folder name.
    std::map<std::uint32_t, Ordnerart> Sonder;
    // A folder tree that loops back is read once.
    std::set<std::uint32_t> Besucht;
};

// Returns null for a folder that is to be left out, and its subtree goes with it. tiefe is 0 for
// the folders directly below the top one, so 32 is still read and 33 is not.
std::shared_ptr<Mailordner> LiesOrdner(Ladung& ladung, const PstOrdner& pst, int tiefe)
{
    // The insert tests and marks in one step. The depth test comes first, so a folder dropped for
    // its depth is not marked as visited.
    if (tiefe > kTiefeHoechstens || !ladung.Besucht.insert(pst.Nid()).second)
        return nullptr;
    std::string name;
    std::string klasse;
    // A folder whose name or class cannot be read is dropped alone; the caller goes on with its
    // siblings.
    try {
        name = pst.Name();
        klasse = pst.Klasse();
    } catch (const InvalidDataException&) {
        return nullptr;
    }
    // The classes are compared as prefixes, so a subclass such as "IPF.Contact.Test" is hidden as
    // well.
    for (std::string_view verborgen : PstAblage::VerborgeneKlassen())
        if (BeginntOhneAsciiFall(klasse, verborgen))
            return nullptr;

    // The id decides at any depth, the name only at the top level. A folder called "Archiv" inside
    // another folder therefore stays Normal.
    Ordnerart art = Ordnerart::Normal;
    if (const auto sonder = ladung.Sonder.find(pst.Nid()); sonder != ladung.Sonder.end())
        art = sonder->second;
    else if (tiefe == 0)
        art = PstAblage::ArtAusName(name);
    auto ordner = std::make_shared<Mailordner>(name, art);
    // The store passes this id to the editor for later changes and refuses a folder that has none.
    ordner->SetKennung(pst.Nid());
    ordner->SetHatKennung(true);

    // A damaged table or subfolder list keeps what was read before it.
    try {
        // The contents table is a node of its own, found by putting another node type into the
        // folder's id. A folder without that node is kept, just with no messages.
        if (const auto inhalt = ladung.Datei.KnotenOderNull(Global::Office::MitTyp(pst.Nid(), PstKnotentyp::kInhalt)))
            for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt, kZeilenSpalten))
                ordner->Nachrichten().push_back(PstAblage::Nachricht(ladung.Quelle, zeile));
        for (const PstOrdner& unter : pst.Unterordner())
            if (auto kind = LiesOrdner(ladung, unter, tiefe + 1))
                ordner->Unterordner().push_back(std::move(kind));
    } catch (const InvalidDataException&) {
    }
    return ordner;
}

// Sort key for the top folders: special kinds in the order of the enum, normal folders after them.
int Rang(Ordnerart art)
{
    return art == Ordnerart::Normal ? INT_MAX : static_cast<int>(art);
}

// Reads what a MAPI form holds while the caller holds the file's lock, so
// the form stays readable after later edits.
void LiesVoraus(const IMapiMessage& mail, int tiefe)
{
    // The results are dropped on purpose; the calls matter because they load the data while the
    // lock is held.
    mail.Properties();
    mail.Recipients();
    // The outer message has depth 0 and the last step down happens at 15, so 16 levels of embedded
    // messages are read ahead.
    for (const auto& anlage : mail.Attachments())
        if (const auto eingebettet = anlage->EmbeddedMessage(); eingebettet && tiefe < kEingebettetHoechstens)
            LiesVoraus(*eingebettet, tiefe + 1);
}

// Runs lies on the current file with the lock held. The plain auto return type yields a value,
// which is complete before zugriff goes and releases the lock; lies must not return anything that
// still needs the lock.
template <typename F>
auto MitDatei(const PstAblage::DateiQuelle& quelle, F lies)
{
    const PstZugriff zugriff = quelle();
    return lies(*zugriff.Datei);
}

}

const std::vector<std::string_view>& PstAblage::VerborgeneKlassen()
{
    static const std::vector<std::string_view> klassen { "IPF.Appointment", "IPF.Contact", "IPF.Task",
        "IPF.StickyNote", "IPF.Journal", "IPF.Configuration" };
    return klassen;
}

// Opens for editing unless nurLesen is set. If that fails with an I/O or not-supported error, the
// file is opened read-only and the error text becomes the reason shown for refused changes. A
// failure of the read-only opening reaches the caller.
std::shared_ptr<Konto> PstAblage::Oeffne(const std::filesystem::path& pfad, bool nurLesen)
{
    std::shared_ptr<PstDateiAblage> ablage;
    std::optional<std::string> grund;
    if (nurLesen) {
        grund = kNurLesen;
    } else {
        try {
            std::shared_ptr<PstBearbeiter> bearbeiter = PstBearbeiter::Oeffne(pfad);
            // Asked before the editor is moved into the store, since the pointer is empty
            // afterwards.
            const bool ost = bearbeiter->IstOst();
            ablage = std::make_shared<PstDateiAblage>(std::move(bearbeiter), std::filesystem::absolute(pfad),
                ost ? std::optional<std::string>(kOst) : std::nullopt);
        } catch (const FileNotFoundException&) {
            // A missing file or directory is passed on ahead of the general IOException handler,
            // because a read-only attempt could not succeed either.
            throw;
        } catch (const DirectoryNotFoundException&) {
            throw;
        } catch (const IOException& e) {
            grund = e.what();
        } catch (const NotSupportedException& e) {
            grund = e.what();
        }
    }
    if (!ablage) {
        std::shared_ptr<PstDatei> datei = PstDatei::Oeffne(pfad);
        ablage = std::make_shared<PstDateiAblage>(std::move(datei), grund);
    }
    // The store is closed at once when loading fails, so that the file does not stay open behind
    // an account that never came to be.
    try {
        return Lade(ablage, pfad.stem().string());
    } catch (const std::exception&) {
        ablage->Dispose();
        throw;
    }
}

PstAblage::DateiQuelle PstAblage::Quelle(const std::shared_ptr<PstDateiAblage>& ablage)
{
    // Loaders hold the store weakly: once the account is closed they fail
    // instead of keeping the file open.
    return [schwach = std::weak_ptr<PstDateiAblage>(ablage)] {
        // The strong pointer goes into the result, so the store outlives the read even if the
        // account is released meanwhile.
        const auto stark = schwach.lock();
        if (!stark)
            throw ObjectDisposedException("PstDateiAblage");
        // Lock first, then fetch the file: a pointer taken before the lock could be one that an
        // edit has just replaced. If the store was closed in between, Datei() throws and the lock
        // is released with zugriff.
        PstZugriff zugriff { stark, stark->Sperre(), nullptr };
        zugriff.Datei = stark->Datei();
        return zugriff;
    };
}

// Reads the whole tree under one lock, so no edit can come between two folders. The name is used
// as given.
std::shared_ptr<Konto> PstAblage::Lade(const std::shared_ptr<PstDateiAblage>& ablage, const std::string& name)
{
    if (!ablage)
        throw ArgumentNullException("ablage");
    const DateiQuelle quelle = Quelle(ablage);
    // Held until the account is complete. Building a message calls quelle again on this thread,
    // which works only because the mutex is recursive.
    const PstZugriff zugriff = quelle();
    const PstDatei& datei = *zugriff.Datei;

    // Named by the caller (after the file, for a file opened by path): the
    // display name inside is often the same for many files and cannot tell
    // them apart in the folder tree.
    auto konto = std::make_shared<Konto>(name);
    Ladung ladung { datei, quelle, {}, {} };
    const MapiPropertyListe& speicher = datei.Speicher();
    // The file names just these three kinds by id; the others, the inbox among them, are found by
    // name. An id of 0 means no entry. emplace keeps the first kind, so a folder named as both
    // outbox and wastebasket counts as the outbox.
    for (const auto& [id, art] : { std::pair { MapiId::kIpmOutbox, Ordnerart::Postausgang },
             std::pair { MapiId::kIpmWastebasket, Ordnerart::Geloescht },
             std::pair { MapiId::kIpmSentMail, Ordnerart::Gesendet } })
        if (const std::uint32_t nid = PstWert::Eintrag(speicher, id); nid != 0)
            ladung.Sonder.emplace(nid, art);

    const PstOrdner postfach = datei.Postfach();
    // The top folder does not appear in the account itself. Marking it keeps a tree that loops
    // back from listing it as a child.
    ladung.Besucht.insert(postfach.Nid());
    for (const PstOrdner& oben : postfach.Unterordner())
        if (auto ordner = LiesOrdner(ladung, oben, 0))
            konto->Ordner().push_back(std::move(ordner));
    // Stable, so folders of the same kind, above all the normal ones, keep the order they have in
    // the file. Subfolders are not sorted.
    std::stable_sort(konto->Ordner().begin(), konto->Ordner().end(),
        [](const auto& a, const auto& b) { return Rang(a->Art()) < Rang(b->Art()); });
    // The loaders hold the store only weakly. Without this the store opened in Oeffne would be
    // gone on return and each loader would throw.
    konto->SetAblage(ablage);
    return konto;
}

Ordnerart PstAblage::ArtAusName(std::string_view name)
{
    // Keys must be in lower case, because the name is trimmed and lowered before the lookup: "
    // Inbox " is looked up as "inbox". Anything not listed is Normal.
    static const std::map<std::string, Ordnerart, std::less<>> kNamen {
        { "posteingang", Ordnerart::Posteingang }, { "inbox", Ordnerart::Posteingang },
        { "entwürfe", Ordnerart::Entwuerfe }, { "drafts", Ordnerart::Entwuerfe },
        { "gesendet", Ordnerart::Gesendet }, { "gesendete elemente", Ordnerart::Gesendet },
        { "sent", Ordnerart::Gesendet }, { "sent items", Ordnerart::Gesendet },
        { "gelöschte elemente", Ordnerart::Geloescht }, { "deleted items", Ordnerart::Geloescht },
        { "papierkorb", Ordnerart::Geloescht }, { "trash", Ordnerart::Geloescht },
        { "postausgang", Ordnerart::Postausgang }, { "outbox", Ordnerart::Postausgang },
        { "spam", Ordnerart::Spam }, { "junk e-mail", Ordnerart::Spam }, { "junk-e-mail", Ordnerart::Spam },
        { "junk email", Ordnerart::Spam }, { "archiv", Ordnerart::Archiv }, { "archive", Ordnerart::Archiv },
        { "rss feeds", Ordnerart::RssFeeds }, { "rss-feeds", Ordnerart::RssFeeds },
        { "rss-abonnements", Ordnerart::RssFeeds },
    };
    const auto gefunden = kNamen.find(KleinInvariant(Trimme(name)));
    return gefunden == kNamen.end() ? Ordnerart::Normal : gefunden->second;
}

// Fills the list fields at once and leaves text, HTML, images and MAPI form to loaders. Damage in
// the message's own properties is not caught here but reaches the caller.
std::shared_ptr<Modell::Nachricht> PstAblage::Nachricht(const DateiQuelle& datei, const PstZeile& zeile)
{
    if (!datei)
        throw ArgumentNullException("datei");
    const std::uint32_t id = zeile.Kennung;
    std::optional<MapiPropertyListe> eigene;
    // Reads the message's own properties on first use and keeps them, so the file is asked once at
    // most. It captures locals by reference and must not be kept beyond this call.
    const std::function<const MapiPropertyListe&()> eigeneLesen = [&]() -> const MapiPropertyListe& {
        if (!eigene)
            eigene = MitDatei(datei, [&](const PstDatei& d) { return d.Nachricht(id)->Properties(); });
        return *eigene;
    };
    const bool ost = MitDatei(datei, [](const PstDatei& d) { return d.Ndb().IstOst(); });
    // A row with neither subject nor delivery time is taken as too bare for the list; the
    // message's own properties then replace it entirely.
    const bool zeileReicht
        = PstWert::Finde(zeile.Zellen, MapiId::kSubject) || PstWert::Finde(zeile.Zellen, MapiId::kMessageDeliveryTime);
    // p refers to one of the two lists without copying it; the address comparison below relies on
    // that.
    const MapiPropertyListe& p = ost || !zeileReicht ? eigeneLesen() : zeile.Zellen;
    const auto text = [&](std::uint16_t tag) { return PstWert::Text(p, tag); };

    auto n = std::make_shared<Modell::Nachricht>();
    // The sender lookup gets the fallback to the message's own properties only while p is the row.
    // Otherwise p already is that list and the function stays empty.
    n->SetAbsender(AbsenderAus(p, &p == &zeile.Zellen ? eigeneLesen : std::function<const MapiPropertyListe&()>()));

    std::vector<Adresse> an;
    const std::string anzeigeAn = text(MapiId::kDisplayTo).value_or(std::string());
    // Splits the display names at semicolons. "Anna; Ben;" has length 10: the pieces are "Anna",
    // "Ben" after trimming and, at i = 10, an empty one that is skipped. The row gives names only,
    // so the address part stays empty.
    for (std::size_t i = 0; i <= anzeigeAn.size();) {
        std::size_t ende = anzeigeAn.find(';', i);
        if (ende == std::string::npos)
            ende = anzeigeAn.size();
        if (const auto stueck = Trimme(std::string_view(anzeigeAn).substr(i, ende - i)); !stueck.empty())
            an.push_back(Adresse { std::string(stueck), {} });
        i = ende + 1;
    }
    n->SetAn(std::move(an));
    n->SetBetreff(text(MapiId::kSubject).value_or(std::string()));

    // First time found wins: delivery, then submission, then last change. With none of them the
    // date is a default DateTime.
    auto datum = PstWert::Zeit(p, MapiId::kMessageDeliveryTime);
    if (!datum)
        datum = PstWert::Zeit(p, MapiId::kClientSubmitTime);
    if (!datum)
        datum = PstWert::Zeit(p, MapiId::kLastModificationTime);
    n->SetDatum(datum ? datum->ToLocalTime() : DateTime());

    const std::int32_t flags = PstWert::Zahl(p, MapiId::kMessageFlags);
    n->SetGelesen((flags & 0x01) != 0);
    // Either sign is enough, the bit in the flags or the separate property.
    n->SetHatAnhaenge((flags & MapiNachrichtFlag::kHatAnhaenge) != 0 || PstWert::Zahl(p, MapiId::kHasAttach) != 0);
    n->SetGekennzeichnet(PstWert::Zahl(p, MapiId::kFlagStatus) == MapiKennzeichen::kGekennzeichnet);
    n->SetHatKennung(true);
    n->SetKennung(id);

    // The loaders capture copies of the source and the id, never the row or p, which may be gone
    // by the time they run.
    n->SetTextLader([datei, id]() -> std::optional<std::string> {
        return MitDatei(datei, [id](const PstDatei& d) { return Text(d, id); });
    });
    n->SetHtmlLader([datei, id] { return MitDatei(datei, [id](const PstDatei& d) { return Html(d, id); }); });
    n->SetBilderLader([datei, id]() -> std::optional<Bilderkarte> {
        return MitDatei(datei, [id](const PstDatei& d) { return Bilder(d, id); });
    });
    n->SetMapiLader([datei, id]() -> std::shared_ptr<const IMapiMessage> {
        return MitDatei(datei, [id](const PstDatei& d) {
            auto mail = d.Nachricht(id);
            // The form is used after the lock is released, so its content has to be loaded here.
            LiesVoraus(*mail, 0);
            return mail;
        });
    });
    return n;
}

std::string PstAblage::Text(const PstDatei& datei, std::uint32_t id)
{
    try {
        const auto mail = datei.Nachricht(id);
        // An empty plain text counts as none and lets the HTML body take over.
        std::string text = mail->Text();
        if (!text.empty())
            return text;
        if (auto html = PstWert::Text(mail->Properties(), MapiId::kBodyHtml))
            return HtmlZuText(html);
    } catch (const InvalidDataException&) {
    }
    return std::string();
}

// Here nullopt covers both a message without HTML and a damaged one.
std::optional<std::string> PstAblage::Html(const PstDatei& datei, std::uint32_t id)
{
    try {
        return PstWert::Text(datei.Nachricht(id)->Properties(), MapiId::kBodyHtml);
    } catch (const InvalidDataException&) {
        return std::nullopt;
    }
}

// Maps content ids to image bytes for the HTML view. The attachment type is not checked, so other
// attachments with a content id are included too.
Bilderkarte PstAblage::Bilder(const PstDatei& datei, std::uint32_t id)
{
    Bilderkarte bilder;
    try {
        const auto mail = datei.Nachricht(id);
        for (const auto& anlage : mail->Attachments()) {
            const MapiPropertyListe& p = anlage->Properties();
            // Without a content id the HTML has no key to refer to the attachment, so it is
            // skipped.
            const auto kennung = PstWert::Text(p, MapiId::kAttachContentId);
            if (!kennung || kennung->empty())
                continue;
            // The property can hold something other than bytes, such as an embedded message. A
            // missing property passes this test and is dropped by the null check after it.
            const auto* daten = PstWert::Finde(p, MapiId::kAttachData);
            if (daten && daten->PropertyType != MapiTyp::kBinaer)
                continue;
            const auto* bytes = daten ? std::get_if<MapiBytes>(&daten->Value) : nullptr;
            if (!bytes || !*bytes)
                continue;
            // The id is stored with or without angle brackets, while links in the HTML use it
            // bare: "<bild1>" becomes "bild1".
            std::string_view schluessel = Trimme(std::string_view(*kennung));
            while (!schluessel.empty() && schluessel.front() == '<')
                schluessel.remove_prefix(1);
            while (!schluessel.empty() && schluessel.back() == '>')
                schluessel.remove_suffix(1);
            bilder.emplace(std::string(schluessel), **bytes);
        }
    } catch (const InvalidDataException&) {
    }
    // After damage this still returns the images collected before it.
    return bilder;
}

}
