#include "ui/text/unicode/ScriptItemizer.h"

#include "base/RecordText.h"
#include "ui/text/unicode/Klammern.h"
#include "ui/text/unicode/ScriptTable.h"

#include <algorithm>
#include <array>
#include <memory>

namespace Zerant::Global::Text {

std::string ScriptRun::ToString() const
{
    return RecordText("ScriptRun")
        .Feld("Start", Start)
        .Feld("Length", Length)
        .FeldText("Script", ScriptName(Script))
        .Str();
}

namespace {

bool IstGemeinsam(Script s) noexcept
{
    return s == Script::Common || s == Script::Inherited;
}

struct OffeneKlammer {
    std::int32_t Schluessel;
    Script Skript;
};

}

std::vector<ScriptRun> ScriptItemizer::Itemize(std::span<const std::int32_t> codepoints)
{
    const auto laenge = static_cast<std::int32_t>(codepoints.size());
    std::vector<ScriptRun> runs;
    std::vector<OffeneKlammer> stapel;
    // Hostile nesting must stay linear: the entries still holding Common or
    // Inherited are always the top ones, from this index up, and get their
    // script once; and the stack positions of each pair's entries let a
    // closing bracket find its entry without scanning.
    std::size_t ersterGemeinsamer = 0;
    // Made at the first bracket: most texts have none, and 64 empty vectors
    // (even inside an empty optional, which zeroes them) cost more to set up
    // and tear down than the rest of a short label.
    std::unique_ptr<std::array<std::vector<std::size_t>, Detail::kKlammerPaarAnzahl>> paare;

    // Labels and shaping runs are short; only long texts take the heap.
    std::array<Script, 256> kurz;
    std::vector<Script> lang;
    if (codepoints.size() > kurz.size())
        lang.resize(codepoints.size());
    const std::span<Script> skripte
        = lang.empty() ? std::span<Script>(kurz).first(codepoints.size()) : std::span<Script>(lang);
    Detail::ScriptsOf(codepoints, skripte);

    // With one script besides Common and Inherited no run can end early and
    // a bracket can only pass that script on: most labels are one run.
    Script einzige = Script::Common;
    bool gemischt = false;
    for (const auto s : skripte) {
        if (IstGemeinsam(s))
            continue;
        if (IstGemeinsam(einzige)) {
            einzige = s;
        } else if (s != einzige) {
            gemischt = true;
            break;
        }
    }
    if (!gemischt) {
        if (laenge > 0)
            runs.push_back({0, laenge, einzige});
        return runs;
    }

    for (std::int32_t start = 0; start < laenge;) {
        Script runScript = Script::Common;
        std::int32_t i = start;
        while (i < laenge) {
            const std::int32_t cp = codepoints[static_cast<std::size_t>(i)];
            Script s = skripte[static_cast<std::size_t>(i)];
            if (Detail::IstKlammer(cp)) {
                const std::int32_t schluessel = Detail::KlammerSchluessel(cp);
                if (!paare)
                    paare = std::make_unique<std::array<std::vector<std::size_t>, Detail::kKlammerPaarAnzahl>>();
                auto& positionenJePaar = *paare;
                auto& eigene = positionenJePaar[static_cast<std::size_t>(schluessel / 2)];
                if (schluessel % 2 == 0) {
                    eigene.push_back(stapel.size());
                    stapel.push_back({schluessel, runScript});
                    if (!IstGemeinsam(runScript)) {
                        ersterGemeinsamer = stapel.size();
                    }
                } else if (!eigene.empty()) {
                    const std::size_t j = eigene.back();
                    s = stapel[j].Skript;
                    while (stapel.size() > j) {
                        positionenJePaar[static_cast<std::size_t>(stapel.back().Schluessel / 2)].pop_back();
                        stapel.pop_back();
                    }
                    ersterGemeinsamer = std::min(ersterGemeinsamer, j);
                }
            }
            if (!IstGemeinsam(runScript) && !IstGemeinsam(s)) {
                if (s != runScript) {
                    break;
                }
            } else if (IstGemeinsam(runScript) && !IstGemeinsam(s)) {
                runScript = s;
                for (std::size_t j = ersterGemeinsamer; j < stapel.size(); ++j) {
                    stapel[j].Skript = s;
                }
                ersterGemeinsamer = stapel.size();
            }
            ++i;
        }
        runs.push_back({start, i - start, runScript});
        start = i;
    }
    return runs;
}

}
