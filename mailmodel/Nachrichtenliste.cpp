/*
 * Builds the list rows in one pass over a sorted copy, filtering messages and putting a group row
 * ahead of each run of the same date group.
 */
#include "mailmodel/Nachrichtenliste.h"

#include "base/Unicode.h"

#include <algorithm>

namespace Zerant::Mail::Modell {

std::vector<Listenzeile> Nachrichtenliste::Baue(const std::vector<std::shared_ptr<Nachricht>>& nachrichten,
    DateTime jetzt, bool nurUngelesene, const std::optional<std::string>& suche)
{
    std::vector<std::shared_ptr<Nachricht>> sortiert = nachrichten;
    // Stable, so messages with the same date keep the order they have in the folder.
    std::stable_sort(sortiert.begin(), sortiert.end(),
        [](const auto& a, const auto& b) { return a->Datum() > b->Datum(); });
    const std::string_view begriff = suche ? Trimme(std::string_view(*suche)) : std::string_view();

    std::vector<Listenzeile> zeilen;
    std::optional<Datumsgruppe> letzte;
    for (const auto& n : sortiert) {
        if (nurUngelesene && n->Gelesen())
            continue;
        if (!begriff.empty() && !n->Passt(begriff))
            continue;
        // Grouping comes after both filters, so a group whose messages are all filtered out gets
        // no heading.
        Datumsgruppe gruppe = Datumsgruppe::Von(n->Datum(), jetzt);
        if (!letzte || *letzte != gruppe) {
            zeilen.emplace_back(Gruppenzeile { gruppe });
            letzte = std::move(gruppe);
        }
        zeilen.emplace_back(n);
    }
    return zeilen;
}

}
