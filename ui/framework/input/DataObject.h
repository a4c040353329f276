#pragma once
// Clipboard and drag data: a small dictionary from format names to values,
// with typed accessors for the formats the program exchanges with itself and
// with the hosts.

#include "base/Adresseintrag.h"
#include "ui/core/Objekt.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI {

class Datei;
class IVersprechen;

using Pfadliste = std::shared_ptr<const std::vector<std::string>>;
using Dateiliste = std::shared_ptr<const std::vector<std::shared_ptr<const Datei>>>;
using Adressliste = std::shared_ptr<const std::vector<Adresseintrag>>;

class DataObject {
public:
    static constexpr std::size_t kMaxFormate = 64;

    static constexpr std::string_view kText = "Text";
    static constexpr std::string_view kFileDrop = "FileDrop";
    static constexpr std::string_view kDateien = "Zerant.Dateien";
    static constexpr std::string_view kAdressen = "Zerant.Adressen";
    static constexpr std::string_view kVersprechen = "Zerant.Versprechen";
    static constexpr std::string_view kHtml = "text/html";

    // ArgumentException "format" for an empty format; an empty value removes
    // the format; InvalidOperationException for a 65th format.
    void SetData(std::string_view format, Objekt wert);
    // None when the format is absent.
    Objekt GetData(std::string_view format) const;
    bool HatFormat(std::string_view format) const;
    std::size_t Anzahl() const noexcept { return m_eintraege.size(); }

    void SetText(std::string text);
    // Null unless the value is a text.
    const std::string* GetText() const;
    void SetFiles(std::vector<std::string> pfade);
    // The "FileDrop" paths without the program's drag markers; never null.
    Pfadliste GetFiles() const;
    void SetDateien(std::vector<std::shared_ptr<const Datei>> dateien);
    // Never null; empty unless the value is a list of files.
    Dateiliste GetDateien() const;
    void SetAdressen(std::vector<Adresseintrag> adressen);
    // Never null; empty unless the value is a list of addresses.
    Adressliste GetAdressen() const;
    std::shared_ptr<IVersprechen> GetVersprechen() const;

    // GetFiles, then the paths of "Zerant.Dateien" not already among them.
    Pfadliste AlleDateipfade() const;
    // Whether any content other programs understand is present.
    bool HatSystemformat() const;

private:
    const Objekt* Finde(std::string_view format) const;

    std::vector<std::pair<std::string, Objekt>> m_eintraege;
};

}
