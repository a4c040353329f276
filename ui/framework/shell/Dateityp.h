#pragma once
// One entry of a file dialog's type list: a name and its patterns, with the
// MIME types and uniform type identifiers the portals and other desktops
// want. Checked when built, so a host can pass it on without looking again.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

using Textliste = std::shared_ptr<const std::vector<std::string>>;

class Dateityp {
public:
    static constexpr std::size_t kMaxMuster = 64;
    static constexpr std::size_t kMaxTypen = 64;
    static constexpr std::size_t kMaxTypLaenge = 128;
    static constexpr std::size_t kMaxName = 256;

    // ArgumentException "name" for a blank name; ArgumentException "muster"
    // for no or more than 64 patterns, or one not of the form *.endung.
    Dateityp(std::string_view name, const std::vector<std::string>& muster,
        const std::optional<std::vector<std::string>>& mimeTypen = std::nullopt,
        const std::optional<std::vector<std::string>>& appleTypen = std::nullopt);

    const std::string& Name() const noexcept { return m_name; }
    const Textliste& Muster() const noexcept { return m_muster; }
    // Null when not given.
    const Textliste& MimeTypen() const noexcept { return m_mimeTypen; }
    const Textliste& AppleTypen() const noexcept { return m_appleTypen; }
    // The patterns other than "*.*" without their "*.", lower-cased.
    std::vector<std::string> Endungen() const;

    // Lists compare by identity.
    bool operator==(const Dateityp&) const = default;
    std::string ToString() const;

    static const std::shared_ptr<const Dateityp>& AlleDateien();
    static const std::shared_ptr<const Dateityp>& Bilder();
    static const std::shared_ptr<const Dateityp>& Text();
    static const std::shared_ptr<const Dateityp>& Pdf();

private:
    std::string m_name;
    Textliste m_muster;
    Textliste m_mimeTypen;
    Textliste m_appleTypen;
};

// A list as the records' text form shows it: "[a, b]".
std::string ListenText(const std::vector<std::string>& liste);

}
