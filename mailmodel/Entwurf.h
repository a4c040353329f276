#pragma once
// A mail being written, as the compose window edits it, and how a reply or
// forward begins. It is filed through its MAPI form.

#include "base/DateTime.h"
#include "mailmodel/Adresse.h"
#include "mailmodel/Nachricht.h"
#include "pst/IMapiMessage.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Office {
class MapiMessage;
}

namespace Zerant::Mail::Modell {

class Entwurf {
public:
    // Several addresses separated by ";" or ",", as typed.
    std::string An;
    std::string Cc;
    std::string Betreff;
    std::string Text;
    std::optional<std::string> Html;
    Global::Office::MapiAnlagenListe Anhaenge;
    // The copy last filed in the drafts folder.
    std::shared_ptr<Nachricht> Gespeichert;

    // Whether An, Cc, Betreff, Text or Html differ from the state last marked unchanged;
    // the HTML counts because a change of formatting alone leaves the text as it was.
    bool Geaendert() const noexcept;
    void AlsUnveraendertMerken();

    // eigeneAdresse: dropped from the recipients in any letter case.
    static Entwurf Antwort(
        const std::shared_ptr<Nachricht>& original, bool allen, const std::optional<std::string>& eigeneAdresse);
    static Entwurf Weiterleitung(const std::shared_ptr<Nachricht>& original);
    // The subject unchanged when it begins with the prefix in any case, else prefix, blank, subject.
    static std::string MitVorsatz(std::string_view vorsatz, std::string_view betreff);
    static std::string Zitat(const Nachricht& nachricht);
    static std::vector<Adresse> Adressen(std::string_view feld);
    // The form the draft is filed in; jetzt is local time.
    Global::Office::MapiMessage Mapi(DateTime jetzt) const;

private:
    std::string m_an;
    std::string m_cc;
    std::string m_betreff;
    std::string m_text;
    std::optional<std::string> m_html;
};

}
