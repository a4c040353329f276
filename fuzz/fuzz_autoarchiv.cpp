// Arbitrary bytes as "autoarchiv.txt": the rules read never fail, and the
// file written from them reads back to the same rules and the same bytes.
#include "mailmodel/AutoArchivSpeicher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using Zerant::Mail::Modell::AutoArchivSpeicher;

namespace {

// Equal sizes make the one-way lookup enough: if every key of a is found in b and both hold the
// same number, b has no key of its own.
bool Gleich(const AutoArchivSpeicher::Regeln& a, const AutoArchivSpeicher::Regeln& b)
{
    if (a.Dateien.Size() != b.Dateien.Size() || a.Ordner.Size() != b.Ordner.Size())
        return false;
    for (const auto& [schluessel, e] : a.Dateien) {
        const auto* anderer = b.Dateien.Find(schluessel);
        if (!anderer || !(*anderer == e))
            return false;
    }
    for (const auto& [schluessel, o] : a.Ordner) {
        const auto* anderer = b.Ordner.Find(schluessel);
        if (!anderer || !(*anderer == o))
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AutoArchivSpeicher::Regeln regeln = AutoArchivSpeicher::Lies(text);
    const std::string geschrieben = AutoArchivSpeicher::Schreibe(regeln);
    const AutoArchivSpeicher::Regeln wieder = AutoArchivSpeicher::Lies(geschrieben);
    // The input itself is not compared, since it may hold text that the rules do not keep. The
    // first written form is the reference: reading and writing it again must change nothing.
    if (!Gleich(regeln, wieder) || AutoArchivSpeicher::Schreibe(wieder) != geschrieben)
        std::abort();
    // The results are dropped; the calls only have to survive any rule read. The fixed date keeps
    // runs repeatable.
    for (const auto& [schluessel, e] : regeln.Dateien) {
        (void)e.ToString();
        (void)e.Faellig(Zerant::DateTime(2026, 1, 1));
    }
    return 0;
}
