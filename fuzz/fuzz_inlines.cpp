// Inline trees from fuzzed operations: each byte pair creates an inline,
// inserts one into a span or the TextBlock's collection, removes one, or
// nests a span. Whatever the collection refuses, the tree must keep its
// rules: every parent holds its child exactly once, no cycle, no inline
// deeper than 64 levels below the root, and collecting the text visits no
// more than the cap. Then the block lays the tree out, with its link areas,
// and draws it.
#include "base/Exception.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace Zerant;
using namespace Zerant::UI;

InlineCollection* SammlungVon(Inline& x)
{
    return x.LaufzeitTyp().IstGleichOderAbgeleitet(Span::kTyp) ? &static_cast<Span&>(x).Inlines() : nullptr;
}

void Pruefe(const std::vector<std::shared_ptr<Inline>>& alle, const InlineCollection& wurzel, TextBlock& block)
{
    for (const auto& x : alle) {
        ZerantObject* eltern = x->Parent();
        if (!eltern)
            continue;
        const InlineCollection* sammlung = eltern == &block ? &wurzel : SammlungVon(*static_cast<Inline*>(eltern));
        int treffer = 0;
        for (const auto& k : *sammlung)
            treffer += k == x;
        if (treffer != 1)
            std::abort();
        // Below the TextBlock at most 64 levels; a tree without a root may
        // be one level deeper, it can then never join one.
        int ebenen = 1;
        ZerantObject* e = eltern;
        for (; e != nullptr && e != &block; e = static_cast<Inline*>(e)->Parent()) {
            if (e == x.get() || ++ebenen > InlineCollection::kEbenen)
                std::abort();
        }
        if (e == &block && ebenen > Inline::kTiefe)
            std::abort();
    }
    std::u16string text;
    std::vector<InlineLauf> laeufe;
    std::int32_t zaehler = 0;
    for (const auto& x : wurzel) {
        if (++zaehler > Inline::kBesuche)
            break;
        x->Sammle(text, laeufe, zaehler);
    }
    std::size_t summe = 0;
    for (const auto& l : laeufe)
        summe += static_cast<std::size_t>(l.Laenge);
    if (summe != text.size())
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto block = Neu<TextBlock>();
    InlineCollection& wurzel = block->Inlines();
    std::vector<std::shared_ptr<Inline>> alle;
    std::vector<InlineCollection*> sammlungen{&wurzel};
    for (std::size_t i = 0; i + 1 < size && alle.size() < 2000; i += 2) {
        const std::uint8_t op = data[i], arg = data[i + 1];
        try {
            switch (op % 5) {
            case 0: {
                std::shared_ptr<Inline> neu;
                switch (arg % 4) {
                case 0: {
                    auto r = Neu<UI::Run>();
                    r->SetText(std::string(arg % 7, 'x'));
                    neu = r;
                    break;
                }
                case 1: neu = Neu<LineBreak>(); break;
                case 2: neu = Neu<Span>(); break;
                default: neu = Neu<Hyperlink>(); break;
                }
                if (auto* s = SammlungVon(*neu))
                    sammlungen.push_back(s);
                alle.push_back(std::move(neu));
                break;
            }
            case 1:
            case 2: {
                // Insert an inline into a collection; the index may be out of range.
                if (alle.empty())
                    break;
                InlineCollection& ziel = *sammlungen[(op / 5u) % sammlungen.size()];
                const auto& x = alle[arg % alle.size()];
                ziel.Insert(ziel.Count() == 0 ? arg % 2 : arg % (ziel.Count() + 2), x);
                break;
            }
            case 3: {
                InlineCollection& ziel = *sammlungen[arg % sammlungen.size()];
                if (ziel.Count() > 0)
                    ziel.RemoveAt((op / 5u) % ziel.Count());
                break;
            }
            default: {
                // Nest: a new span around a run, inserted into an existing span or the root.
                auto span = Neu<Span>();
                sammlungen.push_back(&span->Inlines());
                auto r = Neu<UI::Run>();
                r->SetText("n");
                span->Inlines().Add(r);
                alle.push_back(r);
                alle.push_back(span);
                sammlungen[arg % (sammlungen.size() - 1)]->Add(span);
                break;
            }
            }
        } catch (const InvalidOperationException&) {
        } catch (const ArgumentOutOfRangeException&) {
        }
        Pruefe(alle, wurzel, *block);
    }
    // Laid out, with its link areas, and drawn at a width the input chooses.
    const double breite = size > 0 ? 1 + data[0] : 200;
    block->SetTextWrapping(size > 1 && (data[1] & 1) ? TextWrapping::Wrap : TextWrapping::NoWrap);
    block->Measure(breite, 200);
    block->Arrange(0, 0, breite, 200);
    Graphics::DrawingContext kontext;
    kontext.Open(Graphics::DrawingList::CreateReusable());
    block->Zeichne(&kontext);
    kontext.Close();
    return 0;
}
