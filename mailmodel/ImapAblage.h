#pragma once
// The store of an IMAP account: every change the user makes is done in the
// account's data file and queued in the synchronisation state, so the next
// run carries it out on the server. The run silences the queue while it
// writes the server's state into the file.

#include "mailmodel/IAblage.h"
#include "mailmodel/ImapZustand.h"
#include "mailmodel/Konto.h"
#include "mailmodel/PstDateiAblage.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::Mail::Modell {

class ImapAblage final : public IAblage {
public:
    // Ends a silence when disposed or destroyed; handles nest.
    class Ende {
    public:
        Ende(Ende&& other) noexcept;
        Ende& operator=(Ende&&) = delete;
        Ende(const Ende&) = delete;
        ~Ende();
        void Dispose() noexcept;

    private:
        friend class ImapAblage;
        explicit Ende(std::shared_ptr<std::int32_t> tiefe) noexcept;
        std::shared_ptr<std::int32_t> m_tiefe;
    };

    ImapAblage(std::shared_ptr<PstDateiAblage> innen, std::shared_ptr<ImapZustand> zustand);
    ~ImapAblage() override;
    ImapAblage(const ImapAblage&) = delete;
    ImapAblage& operator=(const ImapAblage&) = delete;

    const std::shared_ptr<PstDateiAblage>& Innen() const noexcept { return m_innen; }
    ImapZustand& Zustand() const noexcept { return *m_zustand; }
    // The account's notice: its synchronisation state was damaged and is
    // built anew by the next run; none otherwise.
    const std::optional<std::string>& Hinweis() const noexcept { return m_hinweis; }

    [[nodiscard]] Ende Still();
    bool IstStill() const noexcept { return *m_stille > 0; }
    // Appends the change and saves the state at once; nothing while silenced.
    void Merke(ImapAenderung aenderung);
    static std::uint32_t Kennung(const Nachricht& nachricht);

    void SetzeGelesen(const Nachricht& nachricht, bool wert) override;
    void SetzeKennzeichen(const Nachricht& nachricht, bool wert) override;
    void Verschiebe(const Nachricht& nachricht, const Mailordner& ziel) override;
    void Loesche(const Nachricht& nachricht) override;
    std::uint32_t Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail) override;
    std::uint32_t NeuerOrdner(const Mailordner* eltern, const std::string& name) override;
    void Umbenenne(const Mailordner& ordner, const std::string& name) override;
    void LoescheOrdner(const Mailordner& ordner) override;
    // Saves the state, then closes the data file; a second call does nothing.
    void Dispose() override;

    // Between a saved state and the data-file change that goes with it
    // ("vor Datei"), and between that change and the next save ("nach
    // Datei"): where a crash must lose nothing, tested there.
    static void Haltepunkt(const char* wo) noexcept
    {
        if (s_haltepunkt)
            s_haltepunkt(wo);
    }

    // After opening: resolves what a crash left reserved in the state (see
    // IstVorbehalt) against the account's folders, and saves when it did.
    void Berichtige(const Konto& konto);
    // The reservation for a change adding to a folder that holds these.
    template <typename Liste>
    static std::uint32_t VorbehaltFuer(const Liste& knoten)
    {
        std::uint32_t hoechste = 0;
        for (const auto& k : knoten)
            if (k->HatKennung())
                hoechste = std::max(hoechste, k->Kennung());
        return Vorbehalt(hoechste);
    }

private:
    void PruefeOffen() const;
    template <typename Arbeit>
    void VorgemerktAus(ImapAenderung aenderung, Arbeit&& arbeit);
    std::uint32_t Vorgemerkt(ImapAenderung aenderung, const std::function<std::uint32_t()>& arbeit);
    static bool ImLokalenStand(const Konto& konto, const ImapAenderung& a);

    friend class ImapAblageTestzugang;
    friend class ImapKonto;
    static inline void (*s_haltepunkt)(const char* wo) = nullptr;

    std::shared_ptr<PstDateiAblage> m_innen;
    std::shared_ptr<ImapZustand> m_zustand;
    std::optional<std::string> m_hinweis;
    std::shared_ptr<std::int32_t> m_stille = std::make_shared<std::int32_t>(0);
    bool m_geschlossen = false;
};

class ImapKonto {
public:
    // Opens the account's data file for writing, creating it (named after
    // the address) when missing, with the state from pfad + ".imap.json";
    // a damaged state is set aside and the store's Hinweis says so.
    static std::shared_ptr<Konto> Oeffne(const std::filesystem::path& pfad, const std::string& adresse);
};

}
