// The MIME parser, the conversion to MAPI and back, and the header decoders
// on arbitrary bytes.
#include "base/Exception.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"
#include "mail/mime/MimeMapi.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Zerant::Global::Mail;

namespace {

void Besuche(const MimeTeil& teil)
{
    (void)teil.Text();
    (void)teil.IstAnhang();
    for (const auto& [name, wert] : teil.Felder()) {
        (void)Kopfzeilen::Dekodiere(wert);
        (void)Kopfzeilen::Adressen(wert);
        (void)Kopfzeilen::Datum(wert);
    }
    for (const auto& kind : teil.Teile())
        Besuche(kind);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const MimeTeil wurzel = MimeLeser::Teil(bytes);
    Besuche(wurzel);
    const auto mapi = MimeMapi::AlsMapi(wurzel);
    try {
        (void)MimeMapi::AusMapi(*mapi);
    } catch (const Zerant::ArgumentException&) {
        // An embedded message whose headers cannot be written is refused.
    }
    (void)Kodierung::QuotedPrintable(bytes, Kodierung::Unterstrich::AlsLeerzeichen);
    (void)Kodierung::Base64(bytes);
    const std::string text = Kodierung::Utf8(bytes);
    (void)Kopfzeilen::Kodiere(text);
    (void)MimeTeil::Parameterliste(text);
    return 0;
}
