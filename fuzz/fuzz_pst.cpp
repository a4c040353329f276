// Opens arbitrary bytes as a data file and walks everything a reader of the
// file can reach: store, name map, every folder, message, recipient row,
// attachment and embedded message, and the text and HTML bodies.
#include "base/Exception.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstStrom.h"
#include "pst/PstWert.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

// Drives the reader from the outside in: the entry point opens the bytes as a store, Ordner
// descends the folder tree, Nachricht reads one message and its embedded ones, and Werte converts
// property lists. A set of visited folder ids and a message counter are passed by reference
// through the whole walk, so both limits hold across the three starting folders. Exceptions are
// caught at several depths, which lets the walk go on past a damaged piece.
constexpr int kHoechsteEinbettung = 8;
constexpr std::size_t kHoechsteNachrichten = 4096;

void Werte(const MapiPropertyListe& properties)
{
    for (const MapiProperty& p : properties) {
        (void)p.ToString();
        (void)PstWert::Text(properties, p.PropertyId);
        (void)PstWert::Zahl(properties, p.PropertyId);
        (void)PstWert::Zeit(properties, p.PropertyId);
        (void)PstWert::Eintrag(properties, p.PropertyId);
    }
}

void Nachricht(const IMapiMessage& nachricht, int tiefe)
{
    const auto& properties = nachricht.Properties();
    Werte(properties);
    if (const MapiProperty* html = PstWert::Finde(properties, 0x1013))
        if (const auto* bytes = std::get_if<MapiBytes>(&html->Value); bytes && *bytes)
            (void)PstWert::Html(**bytes, properties);
    for (const auto& zeile : nachricht.Recipients())
        Werte(zeile);
    for (const auto& anlage : nachricht.Attachments()) {
        Werte(anlage->Properties());
        // Top-level messages start at depth 0, so embedding is followed down to depth 8; this
        // stops a long or circular chain from exhausting the stack.
        if (const auto eingebettet = anlage->EmbeddedMessage(); eingebettet && tiefe < kHoechsteEinbettung) {
            try {
                Nachricht(*eingebettet, tiefe + 1);
            } catch (const Exception&) {
            }
        }
    }
}

void Ordner(const PstDatei& datei, const PstOrdner& ordner, std::unordered_set<std::uint32_t>& besucht,
    std::size_t& nachrichten)
{
    // insert reports false for an id already seen, which ends the recursion when a damaged
    // hierarchy leads back to one of its own ancestors.
    if (!besucht.insert(ordner.Nid()).second)
        return;
    try {
        (void)ordner.Name();
        (void)ordner.Klasse();
        // The low five bits of the folder id are replaced to get the node holding its message
        // rows: 0x8022 becomes 0x802E.
        if (const auto inhalt = datei.KnotenOderNull((ordner.Nid() & ~0x1Fu) | 0x0E)) {
            for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt)) {
                // Once 4096 rows have been counted in this run, the return also skips this
                // folder's subfolders.
                if (nachrichten++ >= kHoechsteNachrichten)
                    return;
                try {
                    const auto n = datei.Nachricht(zeile.Kennung);
                    Nachricht(*n, 0);
                    (void)n->Text();
                } catch (const Exception&) {
                }
            }
        }
    } catch (const Exception&) {
    }
    // A separate try, so the subfolders are still visited when the name or the message rows throw.
    try {
        for (const PstOrdner& kind : ordner.Unterordner())
            Ordner(datei, kind, besucht, nachrichten);
    } catch (const Exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        auto strom = std::make_shared<PstSpeicherStrom>(std::vector<std::uint8_t>(data, data + size));
        const auto datei = PstDatei::Oeffne(PstNdb::Oeffne(strom, PstStromBesitz::Uebernommen));
        (void)datei->Namen();
        std::unordered_set<std::uint32_t> besucht;
        std::size_t nachrichten = 0;
        try {
            (void)datei->Name();
            if (const auto geloescht = datei->GeloeschteElemente())
                Ordner(*datei, *geloescht, besucht, nachrichten);
            Ordner(*datei, datei->Postfach(), besucht, nachrichten);
        } catch (const Exception&) {
        }
        // Starts again at the root even if the walks above threw; folders already in the set are
        // skipped.
        Ordner(*datei, PstOrdner(*datei, PstNid::kWurzelordner), besucht, nachrichten);
    } catch (const Exception&) {
    }
    return 0;
}
