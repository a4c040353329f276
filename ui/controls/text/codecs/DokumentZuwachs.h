#pragma once
// What one reading of a document may add. A few MB of markup could make
// millions of blocks; a reader stops adding blocks, list items, row groups,
// rows and cells at kHoechstElemente and reports that once.

#include "ui/controls/text/DokumentSammlung.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Zerant::UI {

class DokumentZuwachs {
public:
    static constexpr std::int32_t kHoechstElemente = 200'000;

    // quelle names what is read, as the report's subject ("Die HTML-Nachricht").
    explicit DokumentZuwachs(std::string quelle)
        : m_quelle(std::move(quelle))
    {
    }

    // Adds the element unless the reading has added its share; then none.
    template <typename T, typename E>
    E* Fuege(DokumentSammlung<T>& sammlung, std::shared_ptr<E> element)
    {
        if (!Erlaubt())
            return nullptr;
        E* e = element.get();
        sammlung.Add(std::move(element));
        return e;
    }

    // Counts one more element; false (and reported once) past the share.
    bool Erlaubt();
    // Whether an element was refused: every later one will be.
    bool Erschoepft() const noexcept { return m_gemeldet; }

private:
    std::string m_quelle;
    std::int32_t m_hinzugefuegt = 0;
    bool m_gemeldet = false;
};

}
