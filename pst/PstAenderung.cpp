#include "pst/PstAenderung.h"

#include "base/Exception.h"
#include "pst/PstBaum.h"
#include "pst/PstNdb.h"
#include "pst/PstPlatz.h"

namespace Zerant::Global::Office {

namespace {

[[noreturn]] void Fehlt()
{
    throw NotSupportedException("Noch nicht gebaut.");
}

}

PstAenderung::~PstAenderung() = default;
std::unique_ptr<PstAenderung> PstAenderung::Oeffne(std::shared_ptr<PstStrom>) { Fehlt(); }
const PstNdb& PstAenderung::Lesen() { Fehlt(); }
void PstAenderung::Anfangen() { Fehlt(); }
void PstAenderung::Uebernimm() { Fehlt(); }
void PstAenderung::SchreibeKopf() { Fehlt(); }
void PstAenderung::Dispose() noexcept {}
std::optional<NbtEintrag> PstAenderung::Knoten(std::uint32_t) { Fehlt(); }
std::vector<NbtEintrag> PstAenderung::AlleKnoten() { Fehlt(); }
void PstAenderung::SetzeKnoten(const NbtEintrag&) { Fehlt(); }
bool PstAenderung::EntferneKnoten(std::uint32_t) { Fehlt(); }
void PstAenderung::GibKnoten(const NbtEintrag&) { Fehlt(); }
std::uint32_t PstAenderung::NeueNid(std::uint32_t) { Fehlt(); }
void PstAenderung::Vergeben(std::uint32_t) { Fehlt(); }
std::uint8_t PstAenderung::Verschluesselung() const noexcept { return m_kopf[513]; }
std::uint64_t PstAenderung::NaechsterBlock(bool) { Fehlt(); }
std::uint64_t PstAenderung::Belege(std::uint64_t, std::uint64_t) { Fehlt(); }
void PstAenderung::Schreibe(std::uint64_t, std::span<const std::uint8_t>) { Fehlt(); }
void PstAenderung::Gebaut(std::uint64_t, std::uint64_t, std::uint16_t) { Fehlt(); }
void PstAenderung::Gib(std::uint64_t, bool) { Fehlt(); }
void PstAenderung::GibUnterknoten(std::uint64_t, const std::function<bool(std::uint32_t)>&) { Fehlt(); }
std::vector<std::uint8_t> PstAenderung::Roh(std::uint64_t) { Fehlt(); }
std::optional<std::vector<std::uint8_t>> PstAenderung::BlockEintrag(std::uint64_t) { Fehlt(); }
std::uint32_t PstAenderung::Inhalt(std::span<const std::uint8_t>) const { Fehlt(); }
bool PstAenderung::Geteilt(std::uint64_t) { Fehlt(); }
bool PstAenderung::Ersetzbar(std::uint64_t, std::size_t) { Fehlt(); }
std::optional<std::uint64_t> PstAenderung::ErsetzeBloecke(
    std::uint64_t, const std::vector<std::optional<std::vector<std::uint8_t>>>&)
{
    Fehlt();
}
std::vector<std::uint64_t> PstAenderung::Kinder(std::span<const std::uint8_t>) { Fehlt(); }
bool PstAenderung::LeereLetztenBereich() { Fehlt(); }
void PstAenderung::VerschiebeBlock(std::uint64_t) { Fehlt(); }

}
