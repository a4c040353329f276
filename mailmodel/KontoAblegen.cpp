// Filing new messages and drafts in an account, and the size of its data file.
#include "mailmodel/Entwurf.h"
#include "mailmodel/ImapAblage.h"
#include "mailmodel/Konto.h"
#include "mailmodel/PstAblage.h"
#include "mailmodel/PstDateiAblage.h"

#include "base/Exception.h"
#include "pst/MapiMessage.h"
#include "pst/PstBearbeiter.h"
#include "pst/PstDatei.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"
#include "pst/PstWert.h"

#include <system_error>

namespace Zerant::Mail::Modell {

using Global::Office::IMapiMessage;
using Global::Office::PstWert;
namespace MapiId = Global::Office::MapiId;
namespace MapiNachrichtFlag = Global::Office::MapiNachrichtFlag;

namespace {

// The loader owns the HTML, moved into the closure, so it does not depend on the caller's string.
// Html() is called right after the loader is set, while the message is still being built.
void MitHtml(Nachricht& n, std::optional<std::string> html)
{
    n.SetHtmlLader([html = std::move(html)] { return html; });
    n.Html();
}

// A message that exists only in the model, from its properties.
std::shared_ptr<Nachricht> AusEigenschaften(const std::shared_ptr<const IMapiMessage>& mail)
{
    const auto& p = mail->Properties();
    auto n = std::make_shared<Nachricht>();
    n->SetAbsender({ PstWert::Text(p, MapiId::kSenderName).value_or(""),
        PstWert::Text(p, MapiId::kSenderEmailAddress).value_or("") });
    n->SetBetreff(PstWert::Text(p, MapiId::kSubject).value_or(""));
    n->SetText(PstWert::Text(p, MapiId::kBody).value_or(""));
    MitHtml(*n, PstWert::Text(p, MapiId::kBodyHtml));
    const auto zeit = PstWert::Zeit(p, MapiId::kMessageDeliveryTime);
    // The delivery time is converted to local time; a message without one is dated with the
    // present moment.
    n->SetDatum(zeit ? zeit->ToLocalTime() : DateTime::Now());
    n->SetGelesen((PstWert::Zahl(p, MapiId::kMessageFlags) & MapiNachrichtFlag::kGelesen) != 0);
    // The closure holds a shared pointer, so the MAPI message stays alive as long as the loader
    // does.
    n->SetMapiLader([mail] { return mail; });
    return n;
}

}

// Without a store both casts yield null and the result is null as well. Groesse and LegeAb both
// rely on this to tell a data file from other stores.
std::shared_ptr<PstDateiAblage> Konto::DateiAblage() const
{
    if (auto datei = std::dynamic_pointer_cast<PstDateiAblage>(m_ablage))
        return datei;
    if (const auto imap = std::dynamic_pointer_cast<ImapAblage>(m_ablage))
        return imap->Innen();
    return nullptr;
}

std::uint64_t Konto::Groesse() const
{
    const auto datei = DateiAblage();
    if (!datei || !datei->HatBearbeiter())
        return 0;
    // The error_code overload reports a failure instead of throwing. If the file cannot be
    // measured, or the store has no path, the length of the open stream is the answer.
    if (datei->Pfad()) {
        std::error_code fehler;
        const auto groesse = std::filesystem::file_size(*datei->Pfad(), fehler);
        if (!fehler)
            return groesse;
    }
    return datei->Bearbeiter().Datei()->Ndb().Strom()->Laenge();
}

// Both arguments and the folder's membership are checked before anything is stored. Then one of
// three ways builds the message: from its properties alone without a store, through the data file,
// or from its properties plus the identifier another store returned. The folder gets the message
// last, so an exception before that leaves the folder's list unchanged.
std::shared_ptr<Nachricht> Konto::LegeAb(
    const std::shared_ptr<Mailordner>& ziel, const std::shared_ptr<const IMapiMessage>& mail)
{
    if (!ziel)
        throw ArgumentNullException("ziel");
    if (!mail)
        throw ArgumentNullException("mail");
    PruefeEigen(ziel, "ziel");
    std::shared_ptr<Nachricht> n;
    if (!m_ablage) {
        n = AusEigenschaften(mail);
    } else if (const auto datei = DateiAblage()) {
        // Read back from the file like every loaded message, so its body and
        // MAPI form come from what was stored.
        const std::uint32_t kennung = m_ablage->Hinzufuegen(*ziel, *mail);
        n = PstAblage::Nachricht(PstAblage::Quelle(datei), { kennung, mail->Properties() });
    } else {
        const std::uint32_t kennung = m_ablage->Hinzufuegen(*ziel, *mail);
        n = AusEigenschaften(mail);
        // AusEigenschaften knows nothing of the store, so the identifier and the flag that it is
        // valid are added here.
        n->SetKennung(kennung);
        n->SetHatKennung(true);
    }
    ziel->Nachrichten().push_back(n);
    return n;
}

std::shared_ptr<Nachricht> Konto::SpeichereEntwurf(Entwurf& entwurf, DateTime jetzt)
{
    // The folder is settled before Lege runs, so one created for this call stays even when filing
    // then fails.
    return Lege(entwurf, OrdnerDerArt(Ordnerart::Entwuerfe, "Entwürfe"), jetzt, Verbleib::AlsEntwurf);
}

std::shared_ptr<Nachricht> Konto::Sende(Entwurf& entwurf, DateTime jetzt)
{
    return Lege(entwurf, OrdnerDerArt(Ordnerart::Postausgang, "Postausgang"), jetzt, Verbleib::ImAusgang);
}

// Common path of SpeichereEntwurf and Sende. The new copy is stored first, then the model message
// is built, and only then is the previous copy removed. If storing fails, the previous copy and
// the draft's link to it are therefore untouched. Entwurf.Gespeichert afterwards names the new
// copy for a draft and nothing for a sent message.
std::shared_ptr<Nachricht> Konto::Lege(
    Entwurf& entwurf, const std::shared_ptr<Mailordner>& ziel, DateTime jetzt, Verbleib verbleib)
{
    // One shared object serves both the store and, further down, the message's MAPI loader, so
    // both see the same content.
    const auto mapi = std::make_shared<const Global::Office::MapiMessage>(entwurf.Mapi(jetzt));
    std::uint32_t kennung = 0;
    if (m_ablage)
        kennung = m_ablage->Hinzufuegen(*ziel, *mapi);

    auto n = std::make_shared<Nachricht>();
    // An account name containing '@' is used as the sender's address, with an empty display name.
    // Any other name, such as "Privat", becomes the display name with an empty address.
    if (m_name.find('@') != std::string::npos)
        n->SetAbsender({ "", m_name });
    else
        n->SetAbsender({ m_name, "" });
    n->SetAn(Entwurf::Adressen(entwurf.An));
    n->SetBetreff(entwurf.Betreff);
    n->SetText(entwurf.Text);
    MitHtml(*n, entwurf.Html);
    n->SetDatum(jetzt);
    n->SetGelesen(true);
    n->SetHatAnhaenge(!entwurf.Anhaenge.empty());
    // Without a store the identifier stays 0, and this flag tells that placeholder from a real
    // one.
    n->SetHatKennung(m_ablage != nullptr);
    n->SetKennung(kennung);
    n->SetMapiLader([mapi] { return mapi; });

    // This pointer keeps the previous copy alive while Gespeichert is reassigned below. A copy
    // that is no longer in any folder of the account needs no removal.
    const auto alt = entwurf.Gespeichert;
    if (const auto quelle = alt ? OrdnerVon(alt) : nullptr) {
        try {
            EntferneAus(quelle, alt);
        } catch (const std::exception&) {
            // The new copy is in the file already: the model must show it,
            // and a later save must replace it, or each failed save would
            // leave a draft seen only after a restart.
            ziel->Nachrichten().push_back(n);
            // After a failed removal while sending, Gespeichert goes on naming the old draft copy,
            // since the new message lies in the outbox and is not a draft.
            if (verbleib == Verbleib::AlsEntwurf)
                entwurf.Gespeichert = n;
            throw;
        }
    }
    ziel->Nachrichten().push_back(n);
    entwurf.Gespeichert = verbleib == Verbleib::AlsEntwurf ? n : nullptr;
    // Reached only when the old copy is gone too; after a failed removal the draft is not marked
    // as unchanged.
    entwurf.AlsUnveraendertMerken();
    return n;
}

}
