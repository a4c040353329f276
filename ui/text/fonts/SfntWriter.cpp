#include "ui/text/fonts/SfntWriter.h"

#include "ui/text/fonts/SfntLayout.h"

#include "base/ByteOrder.h"

#include <algorithm>
#include <limits>

namespace Zerant::Global::Fonts {
namespace {

// OpenType `head`: the whole file's checksum plus this field is 0xB1B0AFBA.
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr std::size_t kCheckSumAdjustment = 8;

}

std::vector<std::uint8_t> SfntWriter::Write(std::uint32_t sfntVersion, std::span<const SfntTable> tables)
{
    std::vector<const SfntTable*> order;
    order.reserve(tables.size());
    for (const SfntTable& table : tables)
        order.push_back(&table);
    std::stable_sort(order.begin(), order.end(), [](const SfntTable* a, const SfntTable* b) { return a->Tag < b->Tag; });

    std::vector<std::uint32_t> tags;
    std::vector<std::uint32_t> lengths;
    for (const SfntTable* table : order) {
        tags.push_back(TagBytes(table->Tag));
        lengths.push_back(static_cast<std::uint32_t>(
            std::min<std::size_t>(table->Bytes.size(), std::numeric_limits<std::uint32_t>::max())));
    }
    // Offsets are 32-bit: a file past 4 GiB cannot be written at all.
    auto layout = LayOutSfnt(sfntVersion, tags, lengths, std::numeric_limits<std::uint32_t>::max(),
                             "sfnt: Tabellen zu gross fuer eine sfnt-Datei.");

    std::ptrdiff_t head = -1;
    std::uint32_t fileSum = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto bytes = order[i]->Bytes;
        const auto place = layout.Table(i, bytes.size());
        std::copy(bytes.begin(), bytes.end(), place.begin());
        if (head < 0 && order[i]->Tag == "head" && bytes.size() >= 12) {
            head = static_cast<std::ptrdiff_t>(i);
            Schreibe<std::uint32_t, Endian::Big>(layout.Bytes, layout.Offsets[i] + kCheckSumAdjustment, 0);
        }
        const std::uint32_t sum = Checksum(place);
        layout.SetChecksum(i, sum);
        fileSum += sum;
    }
    if (head >= 0) {
        // Tables sit 4-aligned with zero padding, so the file's sum is the
        // directory's plus the tables': no second pass over the file.
        fileSum += Checksum(std::span<const std::uint8_t>(layout.Bytes).first(12 + 16 * order.size()));
        const std::uint32_t adjustment = kChecksumMagic - fileSum;
        Schreibe<std::uint32_t, Endian::Big>(layout.Bytes, layout.Offsets[static_cast<std::size_t>(head)] + kCheckSumAdjustment,
                                             adjustment);
    }
    return std::move(layout.Bytes);
}

}
