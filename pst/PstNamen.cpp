/*
 * Adds new named properties to the mapping streams held in a property list. The GUID, entry and
 * string streams are copied out, extended name by name and put back at the end, together with the
 * hash buckets that gained a record. Each name yields one entry record and one bucket record,
 * which share the same second word. Names already in the map are not looked for, so a name passed
 * twice is recorded twice.
 */
#include "pst/PstNamen.h"

#include "base/ByteOrder.h"
#include "base/Exception.h"
#include "pst/MsgNamen.h"
#include "pst/PstVokabular.h"
#include "pst/Utf16Le.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

namespace Zerant::Global::Office {

namespace {

constexpr std::uint32_t kHoechsteEimer = 0x10000 - PstNamenkarte::kErsterEimer;

void Haenge(std::vector<std::uint8_t>& stream, std::uint32_t first, std::uint32_t second)
{
    LeWriter record;
    record.U32(first).U32(second);
    stream.insert(stream.end(), record.Buffer().begin(), record.Buffer().end());
}

// A missing property, a raw value under four bytes or another value type gives the default count;
// only a readable count out of range throws.
std::uint32_t Eimerzahl(const MapiPropertyListe& properties)
{
    const auto p = std::find_if(properties.begin(), properties.end(),
        [](const MapiProperty& q) { return q.PropertyId == PstNamenkarte::kEimerzahl; });
    if (p != properties.end()) {
        std::uint32_t count = 0;
        if (const auto* roh = std::get_if<PstRohWert>(&p->Value); roh && roh->Daten && roh->Daten->size() >= 4)
            count = Lies<std::uint32_t>(*roh->Daten, 0);
        else if (const auto* zahl = std::get_if<std::int32_t>(&p->Value))
            count = static_cast<std::uint32_t>(*zahl);
        else
            return PstNamen::kStandardEimer;
        // Bucket b is property 0x1000 + b: a larger count would wrap into the
        // ids of the streams, and 0 would divide by zero.
        if (count == 0 || count > kHoechsteEimer)
            throw InvalidDataException(fmt::format("Die Namenszuordnung hat {} Hash-Eimer.", count));
        return count;
    }
    return PstNamen::kStandardEimer;
}

}

// Only the first property with this id counts. An absent one and one without usable bytes both
// give an empty vector, so callers can append to the copy either way.
std::vector<std::uint8_t> PstNamen::Bytes(const MapiPropertyListe& properties, std::uint16_t id)
{
    for (const MapiProperty& p : properties) {
        if (p.PropertyId != id)
            continue;
        if (const auto* roh = std::get_if<PstRohWert>(&p.Value); roh && roh->Daten)
            return *roh->Daten;
        if (const auto* bytes = std::get_if<MapiBytes>(&p.Value); bytes && *bytes)
            return **bytes;
        return {};
    }
    return {};
}

// Removes every property with this id, duplicates included, and appends one binary property, so
// the position in the list and the former type are not kept.
void PstNamen::Setze(MapiPropertyListe& properties, std::uint16_t id, std::vector<std::uint8_t> bytes)
{
    std::erase_if(properties, [id](const MapiProperty& p) { return p.PropertyId == id; });
    properties.push_back(MapiProperty { id, MapiTyp::kBinaer, AlsBytes(std::move(bytes)), std::nullopt });
}

std::uint32_t PstNamen::GuidIndex(std::vector<std::uint8_t>& guidStream, const Guid& guid)
{
    const auto& wanted = guid.Bytes();
    const std::size_t count = guidStream.size() / 16;
    for (std::size_t k = 0; k < count; ++k)
        if (std::equal(wanted.begin(), wanted.end(), guidStream.begin() + static_cast<std::ptrdiff_t>(k * 16)))
            return static_cast<std::uint32_t>(k);
    // A stream with a torn last GUID is cut to whole GUIDs before appending.
    guidStream.resize(count * 16);
    guidStream.insert(guidStream.end(), wanted.begin(), wanted.end());
    return static_cast<std::uint32_t>(count);
}

void PstNamen::Ergaenze(
    MapiPropertyListe& properties, std::span<const std::pair<NamedPropertyName, std::uint32_t>> names)
{
    std::vector<std::uint8_t> guids = Bytes(properties, PstNamenkarte::kGuidStrom);
    std::vector<std::uint8_t> entries = Bytes(properties, PstNamenkarte::kEintragStrom);
    std::vector<std::uint8_t> strings = Bytes(properties, PstNamenkarte::kNamenStrom);
    const std::uint32_t bucketCount = Eimerzahl(properties);
    std::map<std::uint32_t, std::vector<std::uint8_t>> buckets;

    for (const auto& [name, index] : names) {
        std::uint32_t guidIndex;
        if (name.PropertySet == NamedPropertyName::PsMapi)
            guidIndex = PstNamenkarte::kGuidMapi;
        else if (name.PropertySet == NamedPropertyName::PsPublicStrings)
            guidIndex = PstNamenkarte::kGuidPublicStrings;
        else
            guidIndex = PstNamenkarte::kErsteEigeneGuid + GuidIndex(guids, name.PropertySet);
        const std::uint32_t n = name.Id ? 0 : 1;
        // The index fills the upper 16 bits, the GUID index bits 1 to 15, and bit 0 marks a string
        // name: index 5, GUID index 3 and a string give 0x00050007.
        const std::uint32_t second = index << 16 | (guidIndex & 0x7FFF) << 1 | n;

        std::uint32_t hash;
        if (n == 0) {
            hash = static_cast<std::uint32_t>(*name.Id);
            Haenge(entries, hash, second);
        } else {
            // Padding comes before the text, so each length prefix starts on a multiple of four: a
            // stream of 10 bytes grows to 12, and 12 is the offset the entry stores.
            while (strings.size() % 4 != 0)
                strings.push_back(0);
            const std::vector<std::uint8_t> text = Utf8ZuUtf16Le(name.Name.value_or(std::string()));
            Haenge(entries, static_cast<std::uint32_t>(strings.size()), second);
            LeWriter length;
            length.U32(static_cast<std::uint32_t>(text.size()));
            strings.insert(strings.end(), length.Buffer().begin(), length.Buffer().end());
            strings.insert(strings.end(), text.begin(), text.end());
            hash = MsgNamen::Crc(text);
        }

        // With 251 buckets, id 0x8501 and GUID index 3 give 0x8501 ^ 6 = 34055, and 34055 % 251 =
        // 170.
        const std::uint32_t bucket = (hash ^ ((guidIndex << 1) | n)) % bucketCount;
        auto [at, neu] = buckets.try_emplace(bucket);
        // Existing records are loaded only on first use; loading again would drop those added for
        // earlier names in this call.
        if (neu)
            at->second = Bytes(properties, static_cast<std::uint16_t>(PstNamenkarte::kErsterEimer + bucket));
        // For a string name this record carries the CRC of its UTF-16 text, where the entry record
        // carries the stream offset.
        Haenge(at->second, hash, second);
    }

    // The list is first changed here, so a bad bucket count throws with it untouched.
    Setze(properties, PstNamenkarte::kGuidStrom, std::move(guids));
    Setze(properties, PstNamenkarte::kEintragStrom, std::move(entries));
    Setze(properties, PstNamenkarte::kNamenStrom, std::move(strings));
    for (auto& [bucket, bytes] : buckets)
        Setze(properties, static_cast<std::uint16_t>(PstNamenkarte::kErsterEimer + bucket), std::move(bytes));
}

}
