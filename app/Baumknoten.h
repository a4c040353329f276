#pragma once
// One node of the folder tree: the "Favoriten" root, an account root or a
// folder, with the row content it builds and the counter it keeps current.
// A toolkit object only because the tree view holds its nodes as such.
#include "ui/core/Elementquellen.h"
#include "ui/core/ZerantObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Mail::Modell {
class Konto;
class Mailordner;
class Nachricht;
}

namespace Zerant::UI {
class FrameworkElement;
class TextBlock;
class DragEventArgs;
}

namespace Zerant::Mail::Client {

class Baumknoten : public UI::ZerantObject {
    ZERANT_TYP(Baumknoten, UI::ZerantObject)

    using Ablage = std::function<void(
        const std::shared_ptr<Modell::Mailordner>&, const std::vector<std::shared_ptr<Modell::Nachricht>>&)>;

    // Make it with UI::Neu.
    Baumknoten(std::string text, std::shared_ptr<Modell::Mailordner> ordner, bool obersteEbene);

    static std::shared_ptr<Baumknoten> Aus(const std::shared_ptr<Modell::Mailordner>& ordner, const Ablage& ablegen);

    // This node or the first descendant for the folder, by identity.
    std::shared_ptr<Baumknoten> Finde(const std::shared_ptr<Modell::Mailordner>& ordner);
    std::shared_ptr<UI::FrameworkElement> BaueAnzeige();
    // The messages a drag carries; empty when it carries none.
    static std::vector<std::shared_ptr<Modell::Nachricht>> Nachrichten(const UI::DragEventArgs& e);
    // The counters of this node and every descendant.
    void Aktualisiere();
    // The children as the tree view reads them.
    std::shared_ptr<UI::IListe> KinderListe();

    const std::string& Text() const noexcept { return m_text; }
    const std::string& ToString() const noexcept { return m_text; }
    const std::shared_ptr<Modell::Mailordner>& Ordner() const noexcept { return m_ordner; }
    std::vector<std::shared_ptr<Baumknoten>>& Kinder() noexcept { return m_kinder; }
    const std::vector<std::shared_ptr<Baumknoten>>& Kinder() const noexcept { return m_kinder; }
    const std::shared_ptr<Modell::Konto>& Konto() const noexcept { return m_konto; }
    void SetKonto(std::shared_ptr<Modell::Konto> konto) { m_konto = std::move(konto); }
    const Ablage& Ablegen() const noexcept { return m_ablegen; }
    void SetAblegen(Ablage ablegen) { m_ablegen = std::move(ablegen); }
    // The row content last built, while the tree shows it.
    std::shared_ptr<UI::FrameworkElement> Anzeige() const noexcept { return m_anzeige.lock(); }
    const std::shared_ptr<UI::TextBlock>& Zaehlertext() const noexcept { return m_zaehler; }
    bool ObersteEbene() const noexcept { return m_obersteEbene; }
    bool Offen() const noexcept { return m_offen; }
    void SetOffen(bool wert) noexcept { m_offen = wert; }

private:
    struct Kinderansicht final : UI::IListe {
        const std::vector<std::shared_ptr<Baumknoten>>* kinder = nullptr;
        std::int32_t Count() const override;
        UI::Objekt Element(std::int32_t index) const override;
        std::int32_t IndexOf(const UI::Objekt& element) const override;
    };

    std::shared_ptr<UI::TextBlock> m_zaehler;
    std::string m_text;
    std::shared_ptr<Modell::Mailordner> m_ordner;
    std::vector<std::shared_ptr<Baumknoten>> m_kinder;
    std::shared_ptr<Modell::Konto> m_konto;
    Ablage m_ablegen;
    // Weak: the row holds the node as its data context.
    std::weak_ptr<UI::FrameworkElement> m_anzeige;
    bool m_obersteEbene;
    bool m_offen;
    Kinderansicht m_ansicht;
};

}
