#include "ui/text/unicode/ScriptItemizer.h"

#include "base/RecordText.h"
#include "ui/text/unicode/PackedTables.h"
#include "ui/text/unicode/ScriptTable.h"

#include <unordered_map>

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

// Pair key of each bracket: 2 × i for the opening bracket of pair i, 2 × i + 1
// for its closing one. No canonical folding here.
const std::unordered_map<std::int32_t, std::int32_t>& KlammerSchluessel()
{
    static const std::unordered_map<std::int32_t, std::int32_t> schluessel = [] {
        std::unordered_map<std::int32_t, std::int32_t> map;
        for (std::size_t i = 0; i < PackedTables::kKlammerPaarAnzahl; ++i) {
            map.emplace(static_cast<std::int32_t>(PackedTables::kKlammerPaare[i][0]), static_cast<std::int32_t>(2 * i));
            map.emplace(static_cast<std::int32_t>(PackedTables::kKlammerPaare[i][1]), static_cast<std::int32_t>(2 * i + 1));
        }
        return map;
    }();
    return schluessel;
}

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
    const auto& klammern = KlammerSchluessel();
    const auto laenge = static_cast<std::int32_t>(codepoints.size());
    std::vector<ScriptRun> runs;
    std::vector<OffeneKlammer> stapel;

    for (std::int32_t start = 0; start < laenge;) {
        Script runScript = Script::Common;
        std::int32_t i = start;
        while (i < laenge) {
            const std::int32_t cp = codepoints[static_cast<std::size_t>(i)];
            Script s = ScriptTable::Of(cp);
            // Every bracket lies in U+0028..U+FF63.
            if (cp >= 0x28 && cp <= 0xFF63) {
                if (const auto it = klammern.find(cp); it != klammern.end()) {
                    const std::int32_t schluessel = it->second;
                    if (schluessel % 2 == 0) {
                        stapel.push_back({schluessel, runScript});
                    } else {
                        for (std::size_t j = stapel.size(); j-- > 0;) {
                            if (stapel[j].Schluessel == schluessel - 1) {
                                s = stapel[j].Skript;
                                stapel.resize(j);
                                break;
                            }
                        }
                    }
                }
            }
            if (!IstGemeinsam(runScript) && !IstGemeinsam(s)) {
                if (s != runScript) {
                    break;
                }
            } else if (IstGemeinsam(runScript) && !IstGemeinsam(s)) {
                runScript = s;
                for (OffeneKlammer& offen : stapel) {
                    if (IstGemeinsam(offen.Skript)) {
                        offen.Skript = s;
                    }
                }
            }
            ++i;
        }
        runs.push_back({start, i - start, runScript});
        start = i;
    }
    return runs;
}

}
