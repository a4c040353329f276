#pragma once
// One date-time value edited as a row of segments: each field of a pattern
// is a cell the user activates and changes by digits, letters, the arrow
// keys or the wheel; literal text and weekday names are shown, never edited.
// The owner configures it through the setters and hears of changes through
// WertGeaendert. Editing allocates nothing but the cells' texts.

#include "base/DateTime.h"
#include "ui/controls/basic/date/Segmente.h"
#include "ui/core/Abmeldung.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/Control.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Kalenderformat;
class KeyEventArgs;
class Panel;
class PointerEventArgs;
class PointerWheelEventArgs;
class Segmentfeld;
class TextInputEventArgs;
class Zelltext;

class Segmentzelle : public Border {
    ZERANT_TYP(Segmentzelle, Border)

    Segmentzelle(Segmentfeld* feld, std::int32_t index, Segmentart art);

    // None once the field rebuilt its cells.
    Segmentfeld* Feld() const noexcept { return m_feld; }
    std::int32_t Index() const noexcept { return m_index; }
    Segmentart Art() const noexcept { return m_art; }
    UI::Zelltext& Zelltext() const noexcept { return *m_text; }

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

private:
    friend class Segmentfeld;
    Segmentfeld* m_feld;
    std::int32_t m_index;
    Segmentart m_art;
    std::shared_ptr<UI::Zelltext> m_text;
};

class Segmentfeld : public Control {
    ZERANT_TYP(Segmentfeld, Control)

    static constexpr std::int32_t kSegmente = 32;
    static constexpr std::size_t kTextpuffer = 192;
    static constexpr std::int32_t kTiefe = 8;

    Segmentfeld();
    ~Segmentfeld() override;

    // --- Configuration of the owner ---

    // Nothing means the format's short date. Rebuilds the segments.
    const std::optional<std::string>& Muster() const noexcept { return m_muster; }
    void SetMuster(std::optional<std::string> muster);
    // Nothing means the current format. Rebuilds the segments.
    const std::shared_ptr<const UI::Kalenderformat>& Kalenderformat() const noexcept { return m_format; }
    void SetKalenderformat(std::shared_ptr<const UI::Kalenderformat> format);
    DateTime Wert() const noexcept { return m_wert; }
    // Clamped to the bounds and told like an edit.
    void SetWert(DateTime wert) { Aenderung(wert); }
    DateTime Minimum() const noexcept { return m_minimum; }
    DateTime Maximum() const noexcept { return m_maximum; }
    // Bounds that cross keep the value at Minimum; the value is clamped anew.
    void SetMinimum(DateTime wert);
    void SetMaximum(DateTime wert);
    bool IstLeer() const noexcept { return m_istLeer; }
    void SetIstLeer(bool wert);
    bool IstGesperrt() const noexcept { return m_istGesperrt; }
    void SetIstGesperrt(bool wert) noexcept { m_istGesperrt = wert; }
    using Rueckruf = std::function<void(Segmentfeld&)>;
    void SetWertGeaendert(Rueckruf rueckruf) { m_wertGeaendert = std::move(rueckruf); }

    // --- State ---

    std::string_view WirksamesMuster() const noexcept { return m_wirksam; }
    std::int32_t Anzahl() const noexcept { return m_anzahl; }
    const Segmentteil& Teil(std::int32_t index) const { return m_teile.at(static_cast<std::size_t>(index)); }
    std::int32_t Zellenanzahl() const noexcept { return m_zellenanzahl; }
    Segmentzelle* Zelle(std::int32_t index) const;
    std::int32_t Aktiv() const noexcept { return m_aktiv; }

    // --- For the accessibility peers ---

    std::string TextVon(std::int32_t index) const;
    std::int32_t Position(std::int32_t index, std::int32_t& anzahl) const;
    std::int32_t Zahl(std::int32_t index) const;
    void Bereich(std::int32_t index, std::int32_t& minimum, std::int32_t& maximum) const;
    void SetzeSegment(std::int32_t index, std::int64_t zahl);
    void Aktiviere(std::int32_t index);
    void SetzeSegmentText(std::int32_t index, std::optional<std::string_view> text);

    // The default template: a horizontal StackPanel named PART_Segmente.
    static std::shared_ptr<const ControlTemplate> Standard();

    std::unique_ptr<AutomationPeer> OnCreateAutomationPeer() override;

protected:
    std::shared_ptr<const ControlTemplate> StandardVorlage() const override { return Standard(); }
    void OnApplyTemplate() override;
    void OnThemeChanged(const UI::Theme& alt, const UI::Theme& neu) override;
    void NachErzeugung() override;

private:
    struct Registrierung;
    static const Registrierung& R();

    const UI::Kalenderformat& Format() const;
    void BaueTeile();
    void BaueZellen();
    // Bytes written; 0 when nothing is shown or it did not fit.
    std::size_t Schreibe(std::int32_t index, char* puffer, std::size_t kapazitaet) const;
    void Zeige();
    void Faerbe();
    DateTime Begrenze(DateTime wert) const noexcept;
    // After a new bound: the value clamped again.
    void BegrenzeWert();
    void Aenderung(DateTime wert);
    void MeldeWert();
    std::int32_t Naechster(std::int32_t index, std::int32_t schritt) const noexcept;
    void SetzeAktiv(std::int32_t index);
    void Taste(KeyEventArgs& e);
    void Zeichen(TextInputEventArgs& e);
    void Ziffer(std::int32_t ziffer);
    void Buchstabe(char32_t c);
    bool SucheMonat(char32_t c, std::int32_t lauf);
    void WaehleTageszeit(char32_t c);
    void WeiterNach(std::int32_t index, Segmentart art);
    void Uebernimm(Segmentart art, std::int64_t jahr);
    void SchliessePuffer();
    void Drehe(std::int32_t schritt);
    void Rand(bool maximum);
    void ZeigerGedrueckt(PointerEventArgs& e);
    void RadGedreht(PointerWheelEventArgs& e);
    void FokusGeaendert();
    void FormatGeaendert();
    bool Bearbeitbar(std::int32_t index) const noexcept;

    std::optional<std::string> m_muster;
    std::shared_ptr<const UI::Kalenderformat> m_format;
    DateTime m_wert;
    DateTime m_minimum;
    DateTime m_maximum;
    bool m_istLeer = false;
    bool m_istGesperrt = false;
    Rueckruf m_wertGeaendert;

    std::string m_wirksam;
    std::array<Segmentteil, kSegmente> m_teile{};
    std::int32_t m_anzahl = 0;
    std::array<std::shared_ptr<Segmentzelle>, kSegmente> m_zellen{};
    std::int32_t m_zellenanzahl = 0;
    std::shared_ptr<Panel> m_panel;
    std::int32_t m_aktiv = -1;
    std::int32_t m_getippt = 0;
    std::int32_t m_ziffern = 0;
    std::array<char32_t, 32> m_suche{};
    std::int32_t m_suchlaenge = 0;
    std::int32_t m_tiefe = 0;
    Abmeldung m_aktivAbo;
};

}
