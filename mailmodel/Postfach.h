#pragma once
// The open accounts and data files, and the favourites of the navigation pane.

#include "mailmodel/Konto.h"

#include <memory>
#include <vector>

namespace Zerant::Mail::Modell {

// A folder marked for the navigation pane; both members compare by identity.
struct Favorit {
    std::shared_ptr<Mailordner> Ordner;
    std::shared_ptr<Modell::Konto> Konto;

    bool operator==(const Favorit&) const = default;
};

class Postfach {
public:
    std::vector<std::shared_ptr<Konto>>& Konten() noexcept { return m_konten; }
    const std::vector<std::shared_ptr<Konto>>& Konten() const noexcept { return m_konten; }
    std::vector<Favorit>& Favoriten() noexcept { return m_favoriten; }
    const std::vector<Favorit>& Favoriten() const noexcept { return m_favoriten; }

private:
    std::vector<std::shared_ptr<Konto>> m_konten;
    std::vector<Favorit> m_favoriten;
};

}
