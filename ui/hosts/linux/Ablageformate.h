#pragma once
// The MIME-typed byte streams Wayland and X11 exchange, to and from the
// toolkit's DataObject: the clipboard a connection offers (LinuxAblage) and
// the types of drag and drop (Ziehformate). Data from other clients never
// makes these fail: what does not parse is skipped or treated as absent.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI {
class DataObject;
class IVersprechen;
}

namespace Zerant::UI::Linux {

using Bytefolge = std::vector<std::uint8_t>;

class LinuxAblage {
public:
    static constexpr std::int32_t kMaxEinheiten = 1048576;

    // The MIME types of a toolkit format, in order; none for plain text.
    static std::span<const std::string_view> TypenVon(std::string_view format) noexcept;

    // Keeps the formats that have MIME types, in the given order.
    void Setze(std::optional<std::string> text, const std::vector<std::pair<std::string, std::string>>& formate);
    const std::optional<std::string>& Text() const noexcept { return m_text; }
    std::optional<std::string> Format(std::string_view format) const;
    // Every MIME type of every stored pair (for TARGETS).
    std::vector<std::string_view> Typen() const;
    // At most maximum bytes: HTML cut at a character start.
    std::optional<Bytefolge> Bytes(std::string_view mime, std::size_t maximum) const;

    // The text of a received format, or none.
    static std::optional<std::string> Lies(std::string_view format, std::span<const std::uint8_t> bytes);
    static std::span<const std::uint8_t> BisNull(std::span<const std::uint8_t> bytes) noexcept;
    // One byte per UTF-16 unit; units of 256 and above as "?".
    static Bytefolge Latin1(std::string_view text);

private:
    std::optional<std::string> m_text;
    std::vector<std::pair<std::string, std::string>> m_formate;
};

class Ziehformate {
public:
    static constexpr std::size_t kMaxZeilen = 10000;
    static constexpr std::string_view kUriListe = "text/uri-list";
    static constexpr std::string_view kTextUtf8 = "text/plain;charset=utf-8";
    static constexpr std::string_view kUtf8String = "UTF8_STRING";
    static constexpr std::string_view kText = "text/plain";
    static constexpr std::string_view kHtml = "text/html";

    struct UriListe {
        std::vector<std::string> Dateien;
        std::vector<std::string> Adressen;
    };

    Ziehformate() = delete;

    // The first preferred type among the names (exact), or none.
    static std::optional<std::string_view> Bester(std::span<const std::string> namen) noexcept;
    static std::vector<std::string_view> Angeboten(const DataObject& daten);
    static std::optional<std::string> TextVon(const DataObject& daten);
    static std::optional<Bytefolge> Inhalt(const DataObject& daten, std::string_view mime);
    static std::shared_ptr<DataObject> AusTypen(const std::map<std::string, Bytefolge>& typen);

    // Local paths of file URIs (this host only) and the other URIs.
    static UriListe LiesUriListe(std::string_view text);
    // Each URI followed by CR LF.
    static std::string SchreibeUriListe(std::span<const std::string> uris);
    static std::string DateiAdresse(std::string_view pfad);
    // An address as a URI: one with a scheme as it is, else mailto:.
    static std::string AdressUri(std::string_view adresse);
    static std::string Utf8(std::span<const std::uint8_t> bytes);
    static std::optional<std::string> XdsZielordner(std::string_view uri, std::string_view hostname);
    // The URI list of the promised files as UTF-8; empty when none came.
    static asio::awaitable<Bytefolge> VersprechenAlsUriListeAsync(
        std::shared_ptr<IVersprechen> versprechen, std::stop_token abbruch);
};

}
