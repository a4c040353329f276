// File types, both dialog option checks, menu headers through the native
// menu copy, the drag-marker test and both patterns, fed with random text.
// Besides not crashing: what the checks accept obeys their rules.
#include "ui/controls/items/menus/ContextMenu.h"
#include "ui/controls/items/menus/MenuItem.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Dateiauswahlhilfe.h"
#include "ui/framework/shell/Dateimuster.h"
#include "ui/framework/shell/Dateityp.h"
#include "ui/framework/shell/NativesMenue.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Zerant::UI;

// The input split at NUL bytes into texts.
std::vector<std::string> Teile(std::string_view text)
{
    std::vector<std::string> teile;
    std::size_t anfang = 0;
    // The bound is <= so that a text after the last NUL counts even when it is empty: "a\0" gives
    // "a" and "", and empty input gives one empty text. The callers rely on that, since they read
    // teile[0] without asking. The cap of 80 also bounds how deep the menus below can nest.
    while (anfang <= text.size() && teile.size() < 80) {
        std::size_t ende = text.find('\0', anfang);
        if (ende == std::string_view::npos)
            ende = text.size();
        teile.emplace_back(text.substr(anfang, ende - anfang));
        anfang = ende + 1;
    }
    return teile;
}

// The first text is the name, the rest go in twice, as patterns and as MIME types. An
// ArgumentException is a valid refusal; what gets past the constructor has to satisfy the limits
// checked here.
void Dateitypen(const std::vector<std::string>& teile)
{
    try {
        std::vector<std::string> muster(teile.begin() + 1, teile.end());
        Dateityp typ(teile[0], muster, muster, std::nullopt);
        for (const std::string& m : *typ.Muster()) {
            if (!MusterRegel::Passt(m))
                std::abort();
        }
        // The name's limit counts UTF-16 units, not the bytes of the UTF-8 string.
        if (Zerant::Utf16Laenge(typ.Name()) > Dateityp::kMaxName || typ.MimeTypen()->size() > Dateityp::kMaxTypen)
            std::abort();
        typ.Endungen();
        typ.ToString();
    } catch (const Zerant::ArgumentException&) {
    }
}

void Optionen(const std::vector<std::string>& teile)
{
    DateiOeffnenOptionen offen;
    offen.Titel = teile[0];
    offen.Startpfad = teile.size() > 1 ? std::optional<std::string>(teile[1]) : std::nullopt;
    // This check stands outside the try below: opening options must come back corrected rather
    // than refused, so an exception here ends the run as a failure.
    DateiOeffnenOptionen o = offen.Geprueft();
    // A path that was dropped is fine; one that is kept must be absolute. The empty test comes
    // first because front() on an empty string is undefined.
    if (o.Startpfad && (o.Startpfad->empty() || o.Startpfad->front() != '/'))
        std::abort();

    DateiSpeichernOptionen speichern;
    speichern.Vorschlag = teile[0];
    // With fewer than three texts the first one serves as both suggested name and extension.
    speichern.Standardendung = teile.size() > 2 ? teile[2] : teile[0];
    try {
        DateiSpeichernOptionen s = speichern.Geprueft();
        if (!s.Standardendung.empty() && !EndungRegel::Passt(s.Standardendung))
            std::abort();
        // Converted before measuring, because the file name limit and the forbidden characters are
        // checked per UTF-16 unit.
        std::u16string name = Zerant::Utf8ZuUtf16(s.Vorschlag);
        if (name.size() > Dateiauswahlhilfe::kMaxDateiname)
            std::abort();
        for (char16_t c : name) {
            if (c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos)
                std::abort();
        }
    } catch (const Zerant::ArgumentException&) {
    }
}

// Builds a tree that only goes deeper: a text starting with '>' becomes the parent of those after
// it. ">a", "b", ">c", "d" puts b and >c under >a, and d under >c.
void Menue(const std::vector<std::string>& teile)
{
    auto menue = Neu<ItemsControl>();
    ItemsControl* ebene = menue.get();
    for (const std::string& teil : teile) {
        auto item = Neu<MenuItem>();
        item->SetHeader(Objekt::Von(teil));
        item->SetInputGestureText(teil);
        // Added to its parent before ebene may point at it: ebene is a raw pointer, and the local
        // handle is gone after this pass.
        ebene->Items().Add(Objekt(item));
        if (!teil.empty() && teil[0] == '>')
            ebene = item.get();
    }
    for (const NativerMenueeintrag& e : NativesMenue::Aus(menue.get())) {
        if (e.Text.size() > NativesMenue::kMaxText || e.Id < 1 || e.Id > NativesMenue::kMaxEintraege)
            std::abort();
        // Looks the id up in a second copy of the same menu, so ids must come out alike each time
        // an unchanged menu is copied.
        if (NativesMenue::Finde(NativesMenue::Aus(menue.get()), e.Id) == nullptr)
            std::abort();
    }
}

// The entries' own header scan: the text never grows, and the key is the
// upper-cased character at its index.
void Kopfzeilen(const std::vector<std::string>& teile)
{
    for (const std::string& teil : teile) {
        const std::u16string roh = Zerant::Utf8ZuUtf16(teil);
        const MenuItem::Kopftext kopf = MenuItem::Zerlege(roh);
        if (kopf.Text.size() > roh.size())
            std::abort();
        // The index is checked against the stripped text, not the raw header, and matters only
        // when a key was found.
        if (kopf.Taste && kopf.TastenIndex >= kopf.Text.size())
            std::abort();
    }
}

// A context menu of the headers in a window root, walked by keys: the
// entries whose part starts with '>' take the following ones as a submenu.
void Kontextmenue(const std::vector<std::string>& teile, std::string_view tasten)
{
    // Too deep a submenu is reported; taken, the walk goes on.
    static const auto nimm = Anwendung::UnhandledException().Add([](UnbehandelteAusnahmeEventArgs& e) { e.SetHandled(true); });
    (void)nimm;
    auto ziel = Neu<Border>();
    ziel->SetWidth(200);
    ziel->SetHeight(100);
    auto wurzel = Neu<Fensterwurzel>(ziel);
    auto eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
    wurzel->Measure(400, 300);
    wurzel->Arrange(0, 0, 400, 300);
    auto menue = Neu<ContextMenu>();
    ItemsControl* ebene = menue.get();
    for (const std::string& teil : teile) {
        auto item = Neu<MenuItem>();
        item->SetHeader(Objekt::Von(teil));
        ebene->Items().Add(Objekt(item));
        if (!teil.empty() && teil[0] == '>')
            ebene = item.get();
    }
    ContextMenuService::SetContextMenu(ziel.get(), menue);
    ContextMenuService::Oeffne(*menue, *ziel, PlacementMode::Bottom, 0, 0);
    static constexpr Key kTasten[] = {Key::Down, Key::Up, Key::Right, Key::Left, Key::Enter, Key::Escape, Key::Space,
        Key::A, Key::D, Key::S, Key::D1};
    std::int64_t zeit = 0;
    // One byte drives one round, up to 64 of them; these are the same bytes the headers were made
    // from.
    for (const char c : tasten.substr(0, 64)) {
        // The cast keeps bytes above 127 from turning negative. 'A' is 65, and 65 % 11 is 10,
        // which picks Key::D1.
        const Key k = kTasten[static_cast<unsigned char>(c) % std::size(kTasten)];
        eingabe->Verarbeite(EingabeEreignis::Taste(true, k, ModifierKeys::None, false, ++zeit));
        // Typed text follows each key with the same time stamp, a code point from 0xE4 to 0xEB
        // taken from the low three bits.
        eingabe->Verarbeite(EingabeEreignis::Text(0xE4 + (static_cast<unsigned char>(c) & 7), ModifierKeys::None, zeit));
        // A key may have closed the menu; reopening it lets the remaining bytes still act on it.
        if (!menue->IsOpen())
            ContextMenuService::Oeffne(*menue, *ziel, PlacementMode::Bottom, 0, 0);
        wurzel->Measure(400, 300);
        wurzel->Arrange(0, 0, 400, 300);
    }
    // Closed before the root lets go of its content, as the process goes on to the next input.
    menue->SetIsOpen(false);
    wurzel->LoeseInhalt();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MusterRegel::Passt(text);
    EndungRegel::Passt(text);
    Ziehordner::IstMarke(text);
    const std::vector<std::string> teile = Teile(text);
    Dateitypen(teile);
    Optionen(teile);
    Menue(teile);
    Kopfzeilen(teile);
    Kontextmenue(teile, text);
    return 0;
}
