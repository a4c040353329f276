/*
 * Keeps the numbered list of named properties and converts it from and to its stored streams. A
 * name's place in the list plus 0x8000 is its property id, so entries are only ever appended. Aus
 * rebuilds the list from the streams, Nummer looks up or adds names through the hash index, and
 * Stroeme writes the list back with its GUIDs, strings and hash buckets.
 */
#include "pst/MsgNamen.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/PstCrc.h"
#include "pst/PstVokabular.h"
#include "pst/Utf16Le.h"

#include <fmt/format.h>

namespace Zerant::Global::Office {

namespace {

Guid GuidAusIndex(std::uint32_t wGuid, std::span<const std::uint8_t> guids)
{
    if (wGuid == PstNamenkarte::kGuidMapi)
        return NamedPropertyName::PsMapi;
    if (wGuid == PstNamenkarte::kGuidPublicStrings)
        return NamedPropertyName::PsPublicStrings;
    // The lower bound is tested first because the unsigned subtraction would wrap below it. The
    // first own index reads bytes 0 to 15, the next 16 to 31.
    if (wGuid >= PstNamenkarte::kErsteEigeneGuid && guids.size() >= static_cast<std::size_t>(wGuid - PstNamenkarte::kErsteEigeneGuid + 1) * 16)
        return Guid::AusBytes(guids.subspan(static_cast<std::size_t>(wGuid - PstNamenkarte::kErsteEigeneGuid) * 16, 16));
    throw InvalidDataException(fmt::format("Named Property mit unbekanntem GUID-Index {}.", wGuid));
}

std::string StringName(std::uint32_t offset, std::span<const std::uint8_t> namen)
{
    // The offset is compared before subtracting, or the unsigned difference would wrap and let it
    // through.
    if (offset > namen.size() || namen.size() - offset < 4)
        throw InvalidDataException("Named Property zeigt ausserhalb des String-Stroms.");
    const std::int32_t length = Lies<std::int32_t>(namen, offset);
    if (length < 0 || static_cast<std::size_t>(length) > namen.size() - offset - 4)
        throw InvalidDataException("Named Property mit ungültiger Namenslänge.");
    return Utf16LeZuUtf8(namen.subspan(offset + 4, static_cast<std::size_t>(length)));
}

}

MsgNamen MsgNamen::Aus(
    std::span<const std::uint8_t> guids, std::span<const std::uint8_t> eintraege, std::span<const std::uint8_t> namen)
{
    // Entries are kept by wPropIdx; a later entry with the same index wins.
    std::map<std::uint32_t, NamedPropertyName> byIndex;
    // Steps through whole 8-byte entries; a shorter rest is ignored, so 20 bytes give two entries.
    for (std::size_t at = 0; at + 8 <= eintraege.size(); at += 8) {
        const std::uint32_t propertyId = Lies<std::uint32_t>(eintraege, at);
        const std::uint32_t word = Lies<std::uint32_t>(eintraege, at + 4);
        // Bit 0 marks a string name, bits 1 to 15 hold the GUID index, the upper half the list
        // position: 0x0002000B is a string name with GUID index 5 at position 2.
        const std::uint32_t wGuid = (word >> 1) & 0x7FFF;
        NamedPropertyName name { GuidAusIndex(wGuid, guids), std::nullopt, std::nullopt };
        // For a string name the first word is an offset into the name stream, not an id.
        if (word & 1)
            name.Name = StringName(propertyId, namen);
        else
            name.Id = static_cast<std::int32_t>(propertyId);
        byIndex.insert_or_assign(word >> 16, std::move(name));
    }

    MsgNamen map;
    for (auto& [index, name] : byIndex) {
        // Gaps are filled with placeholders so that each name lands at its stored position: with
        // indexes 0 and 2, position 1 gets an empty name.
        while (map.m_liste.size() < index)
            map.Anhaengen(NamedPropertyName {});
        map.Anhaengen(std::move(name));
    }
    return map;
}

void MsgNamen::Anhaengen(NamedPropertyName name)
{
    // A repeated name keeps its first position in the index. This runs before the push, while the
    // size is still the new entry's position and the name has not been moved away.
    m_index.try_emplace(name, m_liste.size());
    m_liste.push_back(std::move(name));
}

std::uint16_t MsgNamen::Nummer(const NamedPropertyName& name)
{
    auto found = m_index.find(name);
    if (found != m_index.end())
        return static_cast<std::uint16_t>(0x8000 + found->second);
    // Checked after the lookup, so a full map still answers for known names. The last name that
    // fits is at position 32766 and gets 0xFFFE.
    if (m_liste.size() >= kHoechsteNamen)
        throw InvalidOperationException("Mehr als 32767 Named Properties in einer Mail.");
    Anhaengen(name);
    return static_cast<std::uint16_t>(0x8000 + m_liste.size() - 1);
}

const NamedPropertyName* MsgNamen::NameOderNull(std::uint32_t propertyId) const
{
    if (!(propertyId & 0x8000))
        return nullptr;
    // Bits above the lower 16 are ignored; 0x8002 leads to position 2. The pointer goes into the
    // list and may dangle once Nummer appends a name.
    const std::size_t index = (propertyId & 0xFFFF) - 0x8000;
    return index < m_liste.size() ? &m_liste[index] : nullptr;
}

std::optional<NamedPropertyName> MsgNamen::Name(std::uint32_t propertyId) const
{
    const NamedPropertyName* name = NameOderNull(propertyId);
    return name ? std::optional(*name) : std::nullopt;
}

// bucketCount is a divisor and must not be zero when the list has names.
MsgNamenStroeme MsgNamen::Stroeme(std::uint32_t bucketCount) const
{
    MsgNamenStroeme result;
    std::vector<Guid> others;
    for (std::size_t index = 0; index < m_liste.size(); ++index) {
        const NamedPropertyName& name = m_liste[index];
        std::uint32_t wGuid;
        if (name.PropertySet == NamedPropertyName::PsMapi) {
            wGuid = PstNamenkarte::kGuidMapi;
        } else if (name.PropertySet == NamedPropertyName::PsPublicStrings) {
            wGuid = PstNamenkarte::kGuidPublicStrings;
        } else {
            // Other property sets are numbered from 3 in order of first use; the third one gets 5,
            // and its bytes start at 32 in the GUID stream.
            std::size_t k = 0;
            while (k < others.size() && others[k] != name.PropertySet)
                ++k;
            if (k == others.size())
                others.push_back(name.PropertySet);
            wGuid = static_cast<std::uint32_t>(3 + k);
        }
        // A placeholder (neither Id nor Name) is written as the numeric id 0.
        const std::uint32_t n = name.Name && !name.Id ? 1 : 0;
        const std::uint32_t word = static_cast<std::uint32_t>(index) << 16 | (wGuid & 0x7FFF) << 1 | n;

        std::uint32_t hash;
        LeWriter entry;
        if (n == 1) {
            // Padding comes before the offset is taken, so that each length field starts on a
            // multiple of 4: a 10-byte text at 0 ends at 14 and the next entry starts at 16.
            while (result.Namen.size() % 4 != 0)
                result.Namen.push_back(0);
            const std::vector<std::uint8_t> text = Utf8ZuUtf16Le(name.Name.value_or(std::string()));
            entry.U32(static_cast<std::uint32_t>(result.Namen.size())).U32(word);
            LeWriter stringEntry;
            stringEntry.U32(static_cast<std::uint32_t>(text.size())).Bytes(text);
            result.Namen.insert(result.Namen.end(), stringEntry.Buffer().begin(), stringEntry.Buffer().end());
            hash = Crc(text);
        } else {
            hash = static_cast<std::uint32_t>(name.Id.value_or(0));
            entry.U32(hash).U32(word);
        }
        result.Eintraege.insert(result.Eintraege.end(), entry.Buffer().begin(), entry.Buffer().end());

        // A numeric id 20 with GUID index 3 gives 20 ^ 6 = 18, which is bucket 8 of 10. For string
        // names the bucket record carries the CRC where the entry stream carries the offset.
        const std::uint32_t bucket = (hash ^ (wGuid << 1 | n)) % bucketCount;
        LeWriter record;
        record.U32(hash).U32(word);
        auto& bytes = result.Eimer[bucket];
        bytes.insert(bytes.end(), record.Buffer().begin(), record.Buffer().end());
    }
    // Written in the order of numbering, since an index is resolved by its position in this
    // stream.
    for (const Guid& guid : others)
        result.Guids.insert(result.Guids.end(), guid.Bytes().begin(), guid.Bytes().end());
    return result;
}

std::uint32_t MsgNamen::CrcEinfach(std::span<const std::uint8_t> bytes) noexcept
{
    return PstCrc::Einfach(bytes);
}

// Stroeme hashes string names with this, so another result would move them to other buckets.
std::uint32_t MsgNamen::Crc(std::span<const std::uint8_t> bytes) noexcept
{
    return PstCrc::Berechne(bytes);
}

}
