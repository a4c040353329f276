#pragma once
// A named set of resources plus the style for each element type. Themes are
// built, then their resources frozen, after which they are read-only and may
// be shared by every thread. Default styles built from registered factories
// are cached per theme and type; the cache lock is never held while a
// factory runs, and re-entry is caught per thread.

#include "ui/core/Typ.h"
#include "ui/framework/styling/ResourceDictionary.h"
#include "ui/framework/styling/RessourcenSchluessel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Zerant::UI {

namespace Graphics {
class Brush;
}
class Style;

class Theme : public std::enable_shared_from_this<Theme> {
public:
    using Fabrik = std::function<std::shared_ptr<const Style>(const Theme&)>;

    static const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& Textfarbe();
    static const RessourcenSchluessel<std::string>& Schriftfamilie();
    static const RessourcenSchluessel<double>& Schriftgroesse();

    // The default-style factory for exactly that type, for every theme.
    static void RegistriereStandardStil(const Typ& typ, Fabrik fabrik);

    // ArgumentException "name" for an empty or blank name.
    explicit Theme(std::string name);
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    const std::string& ToString() const noexcept { return m_name; }
    const std::shared_ptr<ResourceDictionary>& Resources() const noexcept { return m_resources; }
    bool IstEingefroren() const noexcept { return m_resources->IstEingefroren(); }
    std::uint8_t Art() const noexcept { return m_art; }
    bool Dunkel() const noexcept { return m_dunkel; }
    void SetArt(std::uint8_t art, bool dunkel);

    // Seals the style; InvalidOperationException once frozen, ArgumentException
    // "stil" when its target type does not fit.
    void SetzeStil(const Typ& typ, std::shared_ptr<const Style> stil);
    // The style of the nearest type up the chain: its own, else its factory's.
    std::shared_ptr<const Style> StilFuer(const Typ& typ) const;
    std::shared_ptr<const Style> Erweitert(const Typ& typ, const Fabrik& fabrik) const;

private:
    // What StilFuer found for a type, and under which registrations and styles.
    struct Aufgeloest {
        std::shared_ptr<const Style> Stil;
        std::uint64_t FabrikStand;
        std::uint64_t StilStand;
    };

    std::shared_ptr<const Style> Suche(const Typ& typ) const;

    std::unordered_map<const Typ*, std::shared_ptr<const Style>> m_stile;
    mutable std::unordered_map<const Typ*, std::shared_ptr<const Style>> m_gebaut;
    mutable std::unordered_map<const Typ*, Aufgeloest> m_aufgeloest;
    std::uint64_t m_stilStand = 0;
    mutable std::mutex m_sperre;
    std::string m_name;
    std::shared_ptr<ResourceDictionary> m_resources;
    std::uint8_t m_art = 0;
    bool m_dunkel = false;
};

}
