// Content format strings and values as mail may bring them, through the
// composite formats of the content presenter. Besides not crashing: the
// presenter shows either the formatted text or, when the format fails, the
// value's plain text.
#include "ui/framework/styling/ContentPresenter.h"
#include "ui/framework/styling/Textformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace Zerant::UI;

template <typename T>
T Lies(const std::uint8_t* daten, std::size_t groesse)
{
    T wert{};
    std::memcpy(&wert, daten, std::min(sizeof(T), groesse));
    return wert;
}

// The first byte picks the value's type, the next eight give it.
Objekt Wert(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse == 0)
        return {};
    const std::uint8_t art = daten[0] % 6;
    ++daten;
    --groesse;
    switch (art) {
    case 0:
        return Objekt::Von(Lies<double>(daten, groesse));
    case 1:
        return Objekt::Von(Lies<std::int32_t>(daten, groesse));
    case 2:
        return Objekt::Von(Lies<std::int64_t>(daten, groesse));
    case 3:
        return Objekt::Von(Lies<std::uint64_t>(daten, groesse));
    case 4:
        return Objekt::Von(Lies<float>(daten, groesse));
    default:
        return Objekt::Von(std::string(reinterpret_cast<const char*>(daten), std::min<std::size_t>(groesse, 8)));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    const std::size_t wertteil = std::min<std::size_t>(groesse, 9);
    const Objekt wert = Wert(daten, wertteil);
    const std::string format(reinterpret_cast<const char*>(daten + wertteil), groesse - wertteil);

    const std::string zusammengesetzt = Textformat::Zusammengesetzt(&format);
    const std::optional<std::string> text = Textformat::Formatiere(zusammengesetzt, wert);

    static const std::shared_ptr<ContentPresenter> darsteller = Neu<ContentPresenter>();
    darsteller->SetContentStringFormat(format);
    const std::string gezeigt = darsteller->Text(wert);
    const std::string erwartet = !format.empty() && text ? *text : wert.ToString();
    if (gezeigt != erwartet)
        std::abort();
    return 0;
}
