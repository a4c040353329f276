// Opens arbitrary bytes as a read-only account and asks every message for
// what the mail application shows and forwards: text, HTML, inline images,
// the MAPI form with its attachments, a reply-all and a forward.
#include "base/Exception.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/PstAblage.h"
#include "pst/PstDatei.h"
#include "pst/PstNdb.h"
#include "pst/PstStrom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Zerant;
using namespace Zerant::Mail::Modell;

namespace {

// Loads a mail store from memory and reads its messages folder by folder, looking for crashes
// rather than checking results. Each message goes through Lies, which hands its MAPI form to Form
// for a recursive walk of the attachments. Toolkit exceptions count as a normal outcome of damaged
// input.
constexpr int kHoechsteEinbettung = 8;
constexpr std::size_t kHoechsteNachrichten = 4096;

void Form(const Global::Office::IMapiMessage& mail, int tiefe)
{
    (void)mail.Properties();
    (void)mail.Recipients();
    // Stops a chain of nested messages: the walk covers depths 0 to 8. At depth 8 an embedded
    // message is still opened but no longer entered.
    for (const auto& anlage : mail.Attachments())
        if (const auto eingebettet = anlage->EmbeddedMessage(); eingebettet && tiefe < kHoechsteEinbettung)
            Form(*eingebettet, tiefe + 1);
}

void Lies(const std::shared_ptr<Nachricht>& n)
{
    (void)n->Text();
    (void)n->Html();
    (void)n->Bilder();
    (void)n->Vorschau();
    // Separate try blocks let the reply and forward run even when the form fails. An exception
    // from the four calls above ends the whole walk instead.
    try {
        if (const auto form = n->MapiLader()())
            Form(*form, 0);
    } catch (const Exception&) {
    }
    try {
        (void)Entwurf::Antwort(n, true, "ich@example.org");
        (void)Entwurf::Weiterleitung(n);
    } catch (const Exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        auto strom = std::make_shared<Global::Office::PstSpeicherStrom>(std::vector<std::uint8_t>(data, data + size));
        auto datei = Global::Office::PstDatei::Oeffne(
            Global::Office::PstNdb::Oeffne(strom, Global::Office::PstStromBesitz::Uebernommen));
        auto ablage = std::make_shared<PstDateiAblage>(datei, std::nullopt);
        const auto konto = PstAblage::Lade(ablage, "Fuzz");
        // Counts across all folders, not per folder.
        std::size_t gelesen = 0;
        for (const auto& ordner : konto->AlleOrdner())
            for (const auto& n : ordner->Nachrichten())
                if (gelesen++ < kHoechsteNachrichten)
                    Lies(n);
        konto->Schliesse();
    } catch (const Exception&) {
    }
    return 0;
}
