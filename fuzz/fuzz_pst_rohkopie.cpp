// Copies the messages of a damaged data file as stored: a file with
// messages of every kind the copy takes is written once, the input changes
// some of its bytes (each change four bytes of offset, one of value), and
// every message is read with PstRohKopie and written into a new file.
#include "base/Exception.h"
#include "pst/MapiMessage.h"
#include "pst/PstDatei.h"
#include "pst/PstKnoten.h"
#include "pst/PstLtp.h"
#include "pst/PstNdb.h"
#include "pst/PstRohKopie.h"
#include "pst/PstSchreiber.h"
#include "pst/PstStrom.h"
#include "pst/PstVokabular.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Zerant;
using namespace Zerant::Global::Office;

namespace {

// Builds one well-formed data file in memory, damages a copy of it as the input dictates, and then
// carries the messages that can still be read into a second in-memory file. Vorlage supplies the
// undamaged bytes and Prop shortens the property lists it needs. The entry point opens the damaged
// copy, looks up the contents table of each folder below the mailbox, and passes its rows through
// PstRohKopie::Lies to the writer. A message that throws is passed over, while a failure outside
// the message loop ends the run.
MapiProperty Prop(std::uint16_t id, std::uint16_t type, MapiWert v)
{
    return MapiProperty { id, type, std::move(v), std::nullopt };
}

const std::vector<std::uint8_t>& Vorlage()
{
    // Built on the first call and kept for the process, so the cost of writing it is not paid for
    // every input.
    static const std::vector<std::uint8_t> bytes = [] {
        auto strom = std::make_shared<PstSpeicherStrom>();
        {
            PstSchreiber pst(strom, PstStromBesitz::Geliehen, "Vorlage");
            auto& ordner = pst.Ordner(&pst.Postfach(), "Posteingang", "IPF.Note");
            // The four messages differ by index: 1 has a body of 9000 characters instead of 40, 2
            // carries the flag status, 3 has a 5000-byte attachment, and 0x0E07 is 1 for the odd
            // ones.
            for (int i = 0; i < 4; ++i) {
                MapiProperty benannt = Prop(0x8000, MapiTyp::kUnicode, std::string("Kategorie"));
                benannt.Name = NamedPropertyName { NamedPropertyName::PsPublicStrings, std::nullopt, std::string("Keywords") };
                MapiPropertyListe p { Prop(0x0037, MapiTyp::kUnicode, std::string("Betreff")),
                    Prop(0x1000, MapiTyp::kUnicode, std::string(i == 1 ? 9000 : 40, 'x')),
                    Prop(0x0E07, MapiTyp::kInt32, std::int32_t { i % 2 }), benannt };
                if (i == 2)
                    p.push_back(Prop(MapiId::kFlagStatus, MapiTyp::kInt32, std::int32_t { 2 }));
                MapiAnlagenListe anlagen;
                if (i == 3)
                    anlagen.push_back(std::make_shared<MapiAttachment>(MapiPropertyListe {
                        Prop(0x3701, MapiTyp::kBinaer, AlsBytes(std::vector<std::uint8_t>(5000, 1))),
                        Prop(0x3707, MapiTyp::kUnicode, std::string("a.bin")), Prop(0x3705, MapiTyp::kInt32, std::int32_t { 1 }) }));
                const MapiMessage mail(std::move(p),
                    { MapiPropertyListe { Prop(0x3001, MapiTyp::kUnicode, std::string("E")),
                        Prop(0x3003, MapiTyp::kUnicode, std::string("e@example.org")) } },
                    std::move(anlagen));
                pst.Nachricht(&ordner, &mail);
            }
            // The file is finished, and the writer destroyed at the closing brace, before Bytes()
            // is read from the stream it borrowed.
            pst.Abschliessen();
        }
        return strom->Bytes();
    }();
    return bytes;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes = Vorlage();
    // Five bytes make one change and a shorter tail is ignored: 12 bytes give two changes.
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        std::uint32_t at = 0;
        std::memcpy(&at, data + i, 4);
        // The modulo keeps any 32-bit offset inside the file; a later change to the same offset
        // wins.
        bytes[at % bytes.size()] = data[i + 4];
    }
    try {
        auto strom = std::make_shared<PstSpeicherStrom>(std::move(bytes));
        const auto datei = PstDatei::Oeffne(PstNdb::Oeffne(strom, PstStromBesitz::Uebernommen));
        auto ziel = std::make_shared<PstSpeicherStrom>();
        PstSchreiber pst(ziel, PstStromBesitz::Geliehen, "Ziel");
        auto& ordner = pst.Ordner(&pst.Postfach(), "Posteingang", "IPF.Note");
        for (const auto& quelle : datei->Postfach().Unterordner()) {
            const auto inhalt = datei->KnotenOderNull(MitTyp(quelle.Nid(), PstKnotentyp::kInhalt));
            if (!inhalt)
                continue;
            bool gelesen = false;
            for (const PstZeile& zeile : PstLtp::Tabelle(*inhalt)) {
                try {
                    if (auto kopie = PstRohKopie::Lies(*datei, zeile.Kennung)) {
                        // Flips for each copy that could be read, so the value passed to the
                        // writer alternates, starting with true in every folder.
                        gelesen = !gelesen;
                        (void)pst.NachrichtRoh(&ordner, *kopie, gelesen, kopie->KennzeichenOrt.has_value());
                    }
                } catch (const Exception&) {
                }
            }
        }
        pst.Abschliessen();
    } catch (const Exception&) {
    }
    return 0;
}
