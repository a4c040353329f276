#pragma once
// One parsed MIME part: its header fields, media type and parameters, its
// decoded body or its children, file name and content id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::Global::Mail {

// (name, value) pairs in their order.
using Feldliste = std::vector<std::pair<std::string, std::string>>;

class MimeTeil {
public:
    // `vorgabe`: the media type when there is no Content-Type field.
    MimeTeil(Feldliste felder, std::string kopftext, std::vector<std::uint8_t> daten, std::vector<MimeTeil> teile,
        std::string_view vorgabe = "text/plain");

    const Feldliste& Felder() const noexcept { return m_felder; }
    const std::string& Kopftext() const noexcept { return m_kopftext; }
    const std::string& Medientyp() const noexcept { return m_medientyp; }
    const Feldliste& Parameter() const noexcept { return m_parameter; }
    const std::string& Disposition() const noexcept { return m_disposition; }
    const std::vector<std::uint8_t>& Daten() const noexcept { return m_daten; }
    const std::vector<MimeTeil>& Teile() const noexcept { return m_teile; }
    const std::optional<std::string>& Dateiname() const noexcept { return m_dateiname; }
    const std::optional<std::string>& ContentId() const noexcept { return m_contentId; }

    // The first field of that name (any case), trimmed.
    std::optional<std::string> Kopfwert(std::string_view name) const { return Kopfwert(m_felder, name); }
    static std::optional<std::string> Kopfwert(const Feldliste& felder, std::string_view name);
    // The first parameter of that name (any case), as stored.
    static std::optional<std::string> Wert(const Feldliste& parameter, std::string_view name);
    // The body as text in its "charset".
    std::string Text() const;
    bool IstAnhang() const;
    // The first item of a structured value in lower case and its parameters,
    // quoted strings unquoted and RFC 2231 sections joined and decoded.
    static std::pair<std::string, Feldliste> Parameterliste(std::string_view wert);

private:
    Feldliste m_felder;
    std::string m_kopftext;
    std::string m_medientyp;
    Feldliste m_parameter;
    std::string m_disposition;
    std::vector<std::uint8_t> m_daten;
    std::vector<MimeTeil> m_teile;
    std::optional<std::string> m_dateiname;
    std::optional<std::string> m_contentId;
};

}
