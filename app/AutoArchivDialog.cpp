/*
 * Builds two settings dialogs in code and turns their fields back into rule values. NachErzeugung
 * creates the controls and fills them from the rule given to the constructor; the buttons end the
 * dialog through Schliesse and Beende. Einstellung reads the controls at the moment of the call,
 * so it needs NachErzeugung to have run. Number fields go through PositiveZahl, and text it
 * rejects is replaced by a known value instead of being reported.
 */
#include "app/AutoArchivDialog.h"

#include "app/DialogBausteine.h"
#include "base/Unicode.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/text/TextBox.h"
#include "ui/framework/layout/StackPanel.h"

#include <charconv>

namespace Zerant::Mail::Client {

using namespace Zerant::UI;

std::optional<std::int32_t> PositiveZahl(const std::string& text)
{
    std::string_view zahl = Trimme(std::string_view(text));
    // from_chars accepts a minus but no plus, so one plus is removed first. "+5" gives 5; "++5"
    // stops at the second plus and gives none; "+-5" parses as -5 and falls to the check for
    // values above 0.
    if (!zahl.empty() && zahl.front() == '+')
        zahl.remove_prefix(1);
    std::int32_t wert = 0;
    const auto [ende, fehler] = std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    // Comparing ende with the end of the text rejects trailing characters: "12x" parses as 12 but
    // stops at the x. "3000000000" exceeds 32 bits and comes back as an error, while "0" parses
    // and fails the last test.
    if (zahl.empty() || fehler != std::errc() || ende != zahl.data() + zahl.size() || wert <= 0)
        return std::nullopt;
    return wert;
}

namespace {

std::shared_ptr<StackPanel> Zeile(double unten)
{
    auto zeile = Neu<StackPanel>();
    zeile->SetOrientation(Orientation::Horizontal);
    zeile->SetMargin(Thickness { 0, 0, 0, unten });
    return zeile;
}

std::shared_ptr<TextBox> Zahlfeld(std::int32_t wert)
{
    auto feld = Neu<TextBox>();
    feld->SetWidth(50);
    feld->SetMargin(Thickness { 6, 0, 6, 0 });
    feld->SetVerticalAlignment(VerticalAlignment::Center);
    feld->SetText(std::to_string(wert));
    return feld;
}

std::shared_ptr<StackPanel> Knopfreihe()
{
    auto reihe = Neu<StackPanel>();
    reihe->SetOrientation(Orientation::Horizontal);
    reihe->SetHorizontalAlignment(HorizontalAlignment::Right);
    reihe->SetMargin(Thickness { 0, 16, 0, 0 });
    return reihe;
}

std::shared_ptr<Button> Knopf(const std::string& text, double breite, double rechts)
{
    // The qualifier is needed: inside this unnamed namespace the plain name finds only the
    // three-argument Knopf, and the call would not compile.
    auto knopf = Client::Knopf(text);
    knopf->SetWidth(breite);
    knopf->SetMargin(Thickness { 0, 0, rechts, 0 });
    return knopf;
}

void Zeige(Window& fenster, const std::shared_ptr<StackPanel>& inhalt)
{
    inhalt->SetMargin(Thickness { 16, 16, 16, 16 });
    fenster.SetContent(Objekt(std::static_pointer_cast<UIElement>(inhalt)));
}

// A dialog shown modally closes through its result, otherwise it just closes.
void Beende(Window& fenster, bool ergebnis)
{
    // When neither test holds nothing is closed, yet AutoArchivDialog::Schliesse has stored its
    // flag by then.
    if (fenster.IstOffenerDialog())
        fenster.SetDialogResult(ergebnis);
    else if (fenster.IstGezeigt())
        fenster.Close();
}

}

AutoArchivDialog::AutoArchivDialog(
    std::string kontoname, Modell::AutoArchivEinstellung einstellung, std::string archivpfad)
    : m_kontoname(std::move(kontoname))
    , m_einstellung(std::move(einstellung))
    , m_archivpfad(std::move(archivpfad))
{
}

AutoArchivDialog::~AutoArchivDialog() = default;

// Fills the controls from m_einstellung without changing it, because Einstellung later needs the
// old values as its fallback.
void AutoArchivDialog::NachErzeugung()
{
    Window::NachErzeugung();
    SetTitle("Auto-Archiv – " + m_kontoname);
    SetWidth(520);
    SetHeight(260);
    auto stapel = Neu<StackPanel>();

    // Check box, number field and label read as one sentence, "Auto-Archiv alle [14] Tage
    // ausführen", so the order in which they are added matters. The next row works the same way.
    auto eins = Zeile(8);
    m_aktiv = Neu<CheckBox>();
    m_aktiv->SetContent(Objekt::Von(std::string("Auto-Archiv alle")));
    m_aktiv->SetIsChecked(m_einstellung.Aktiv);
    m_aktiv->SetVerticalAlignment(VerticalAlignment::Center);
    m_tage = Zahlfeld(m_einstellung.Tage);
    eins->FuegeHinzu(m_aktiv);
    eins->FuegeHinzu(m_tage);
    eins->FuegeHinzu(Beschriftung("Tage ausführen (beim Start nachfragen)"));
    stapel->FuegeHinzu(eins);

    auto zwei = Zeile(8);
    m_monate = Zahlfeld(m_einstellung.Monate);
    zwei->FuegeHinzu(Beschriftung("Elemente archivieren, die älter sind als"));
    zwei->FuegeHinzu(m_monate);
    zwei->FuegeHinzu(Beschriftung("Monate"));
    stapel->FuegeHinzu(zwei);

    auto pfad = Beschriftung("Archiv: " + m_archivpfad + " (je höchstens 2 GB, danach eine neue Datei)");
    // Wraps because the path can be longer than the fixed window width.
    pfad->SetTextWrapping(TextWrapping::Wrap);
    pfad->SetMargin(Thickness { 0, 8, 0, 0 });
    stapel->FuegeHinzu(pfad);

    auto reihe = Knopfreihe();
    auto jetzt = Knopf("Jetzt archivieren", 140, 8);
    auto ok = Knopf("OK", 90, 8);
    ok->SetIsDefault(true);
    auto abbrechen = Knopf("Abbrechen", 90, 0);
    abbrechen->SetIsCancel(true);
    reihe->FuegeHinzu(jetzt);
    reihe->FuegeHinzu(ok);
    reihe->FuegeHinzu(abbrechen);
    stapel->FuegeHinzu(reihe);
    Zeige(*this, stapel);

    // The three buttons differ only in the two flags: this one gives a positive result plus a run
    // at once, OK the result alone, Abbrechen neither. The co_return makes each lambda a
    // coroutine, which BeiKlick expects.
    BeiKlick(*jetzt, [this]() -> asio::awaitable<void> {
        Schliesse(true, true);
        co_return;
    });
    BeiKlick(*ok, [this]() -> asio::awaitable<void> {
        Schliesse(true, false);
        co_return;
    });
    BeiKlick(*abbrechen, [this]() -> asio::awaitable<void> {
        Schliesse(false, false);
        co_return;
    });
}

void AutoArchivDialog::Schliesse(bool ergebnis, bool jetzt)
{
    // Set before closing, so that code reacting to the close already reads the right value from
    // JetztArchivieren.
    m_jetzt = jetzt;
    Beende(*this, ergebnis);
}

Modell::AutoArchivEinstellung AutoArchivDialog::Einstellung() const
{
    // Starts from a copy of the given rule, so whatever the dialog does not edit keeps its value.
    // With 14 days stored, a field holding "abc" or "0" yields 14 again.
    Modell::AutoArchivEinstellung e = m_einstellung;
    e.Aktiv = m_aktiv->IsChecked() == true;
    e.Tage = PositiveZahl(m_tage->Text()).value_or(m_einstellung.Tage);
    e.Monate = PositiveZahl(m_monate->Text()).value_or(m_einstellung.Monate);
    return e;
}

// dateiMonate is the age set for the whole data file; it appears in the first choice's label and
// stands in wherever the folder has no usable age of its own.
AutoArchivOrdnerDialog::AutoArchivOrdnerDialog(
    std::string ordnername, Modell::AutoArchivOrdner regel, std::int32_t dateiMonate)
    : m_ordnername(std::move(ordnername))
    , m_regel(std::move(regel))
    , m_dateiMonate(dateiMonate)
{
}

AutoArchivOrdnerDialog::~AutoArchivOrdnerDialog() = default;

// Exactly one choice is preselected: a rule with Archivieren off selects m_nie even if it carries
// an age, otherwise a set Monate selects m_eigene and an empty one m_wieDatei. Einstellung maps
// the choices back the same way.
void AutoArchivOrdnerDialog::NachErzeugung()
{
    Window::NachErzeugung();
    SetTitle("Auto-Archiv – " + m_ordnername);
    SetWidth(480);
    SetHeight(230);
    auto stapel = Neu<StackPanel>();
    const auto knopf = [](const std::string& text) {
        auto radio = Neu<RadioButton>();
        radio->SetContent(Objekt::Von(text));
        // One group name for all three buttons makes them a single exclusive choice.
        radio->SetGroupName("AutoArchivOrdner");
        radio->SetVerticalAlignment(VerticalAlignment::Center);
        return radio;
    };
    m_wieDatei = knopf("Wie die Datei (älter als " + std::to_string(m_dateiMonate) + " Monate)");
    m_eigene = knopf("Elemente archivieren, die älter sind als");
    m_nie = knopf("Diesen Ordner nicht archivieren");
    // With no own age and a file age of 6 the field starts at 6, so switching to the own age
    // begins with the value in force.
    m_monate = Zahlfeld(m_regel.Monate.value_or(m_dateiMonate));

    auto eins = Zeile(8);
    eins->FuegeHinzu(m_wieDatei);
    stapel->FuegeHinzu(eins);
    auto zwei = Zeile(8);
    zwei->FuegeHinzu(m_eigene);
    zwei->FuegeHinzu(m_monate);
    zwei->FuegeHinzu(Beschriftung("Monate"));
    stapel->FuegeHinzu(zwei);
    auto drei = Zeile(8);
    drei->FuegeHinzu(m_nie);
    stapel->FuegeHinzu(drei);

    (!m_regel.Archivieren ? m_nie : m_regel.Monate ? m_eigene : m_wieDatei)->SetIsChecked(true);

    auto reihe = Knopfreihe();
    auto ok = Knopf("OK", 90, 8);
    ok->SetIsDefault(true);
    auto abbrechen = Knopf("Abbrechen", 90, 0);
    abbrechen->SetIsCancel(true);
    reihe->FuegeHinzu(ok);
    reihe->FuegeHinzu(abbrechen);
    stapel->FuegeHinzu(reihe);
    Zeige(*this, stapel);

    BeiKlick(*ok, [this]() -> asio::awaitable<void> {
        Schliesse(true);
        co_return;
    });
    BeiKlick(*abbrechen, [this]() -> asio::awaitable<void> {
        Schliesse(false);
        co_return;
    });
}

void AutoArchivOrdnerDialog::Schliesse(bool ergebnis) { Beende(*this, ergebnis); }

// The month field counts only when neither of the other two choices is checked; a number typed
// beside them is dropped. An unusable number becomes the file's age as a fixed own age: with 6
// months for the file, "x" gives { true, 6 }, which does not follow the file later as { true,
// nullopt } does.
Modell::AutoArchivOrdner AutoArchivOrdnerDialog::Einstellung() const
{
    if (m_nie->IsChecked() == true)
        return { false, std::nullopt };
    if (m_wieDatei->IsChecked() == true)
        return { true, std::nullopt };
    return { true, PositiveZahl(m_monate->Text()).value_or(m_dateiMonate) };
}

}
