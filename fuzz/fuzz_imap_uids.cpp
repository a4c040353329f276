// The UID-set parser of COPYUID codes and its inverse: any text expands to at
// most 100,000 numbers, and the compressed form of what came out expands to
// the same numbers again, sorted and without repeats.
#include "mail/net/ImapVerbindung.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using Zerant::Global::Mail::ImapVerbindung;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint32_t> uids = ImapVerbindung::Uids(text);
    if (uids.size() > 100000)
        std::abort();
    std::vector<std::uint32_t> sortiert(uids);
    std::sort(sortiert.begin(), sortiert.end());
    sortiert.erase(std::unique(sortiert.begin(), sortiert.end()), sortiert.end());
    if (ImapVerbindung::Uids(ImapVerbindung::Menge(uids)) != sortiert)
        std::abort();
    return 0;
}
