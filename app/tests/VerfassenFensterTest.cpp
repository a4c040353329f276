// The compose window over a writable data file: text and document, filing
// as a draft, into the outbox or away, and the question before closing.
#include "app/VerfassenFenster.h"
#include "app/tests/Sendenumgebung.h"

#include "mailmodel/Entwurf.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/Inline.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/TextBox.h"

namespace Zerant::Mail::Client::Test {
namespace {

using UI::MessageBoxResult;

// The first folder with a matching name wins. The result is null when there is none, so a test has
// to know the folder exists before dereferencing it.
std::shared_ptr<Modell::Mailordner> OrdnerNamens(const Modell::Konto& konto, const std::string& name)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Name() == name)
            return o;
    return nullptr;
}

// A missing folder counts as 0, so a test can expect "nothing filed" whether or not the folder
// exists yet.
std::size_t Anzahl(const Modell::Konto& konto, const std::string& name)
{
    const auto o = OrdnerNamens(konto, name);
    return o ? o->Nachrichten().size() : 0;
}

// A fixed clock handed to every window, which makes the time in the status line predictable: 9, 5
// shows as "09:05".
DateTime Uhr() { return DateTime(2025, 3, 4, 9, 5); }

class Verfassen : public Umgebung {
protected:
    // The handler captures the fixture, so a window must not raise Abgelegt once the fixture is
    // gone.
    std::shared_ptr<VerfassenFenster> Neu(Modell::Entwurf entwurf = {})
    {
        auto f = UI::Neu<VerfassenFenster>(m_konto, std::move(entwurf), Uhr);
        f->Abgelegt().Add([this](VerfassenFenster&) { ++m_abgelegt; });
        return f;
    }

    std::shared_ptr<Modell::Konto> m_konto = Datendatei();
    // Sums over all windows that Neu made within one test, not per window.
    int m_abgelegt = 0;
};

TEST(VerfassenText, lines_become_paragraphs_and_come_back_as_they_were)
{
    // The expected text is a field of its own because the round trip is not exact: "\r\n" comes
    // back as "\n". A break at the end opens one more, empty paragraph, so "ende\n" gives 2, and
    // even empty text gives 1.
    struct Fall {
        std::string text;
        std::size_t absaetze;
        std::string zurueck;
    };
    const Fall faelle[] = {
        { "eins\n\nzwei", 3, "eins\n\nzwei" },
        { "eins\r\nzwei", 2, "eins\nzwei" },
        { "", 1, "" },
        { "ende\n", 2, "ende\n" },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        const auto dokument = VerfassenFenster::Dokument(f.text);
        ASSERT_EQ(dokument->Blocks().Count(), static_cast<std::int32_t>(f.absaetze));
        EXPECT_EQ(VerfassenFenster::TextAus(*dokument), f.zurueck);
    }
    const auto drei = VerfassenFenster::Dokument("a\n\nb");
    // The empty middle line is a paragraph without any inline, not one holding an empty run. Code
    // that reaches for the first inline must check the count.
    EXPECT_EQ(static_cast<const UI::Paragraph&>(*drei->Blocks()[1]).Inlines().Count(), 0u);
}

TEST_F(Verfassen, saving_twice_keeps_one_draft_and_sending_moves_it_to_the_outbox)
{
    auto f = Neu();
    EXPECT_EQ(f->Title(), "Unbenannt – Nachricht");
    f->Betreff().SetText("Termin");
    EXPECT_EQ(f->Title(), "Termin – Nachricht");
    f->Cc().SetText("bob@example.org");
    EXPECT_TRUE(f->Speichere());
    EXPECT_EQ(f->Status(), "Gespeichert um 09:05.");
    EXPECT_TRUE(f->Speichere());
    EXPECT_EQ(Anzahl(*m_konto, "Entwürfe"), 1u);
    // Both saves raise Abgelegt, although the second replaces the draft instead of adding one.
    EXPECT_EQ(m_abgelegt, 2);

    // "An" empty and one address in "Cc" is enough.
    std::optional<bool> gesendet;
    Starte(f->SendeAsync(), gesendet);
    EXPECT_EQ(gesendet, true);
    EXPECT_EQ(Anzahl(*m_konto, "Entwürfe"), 0u);
    ASSERT_EQ(Anzahl(*m_konto, "Postausgang"), 1u);
    EXPECT_EQ(OrdnerNamens(*m_konto, "Postausgang")->Nachrichten()[0]->Betreff(), "Termin");
    // Two saves plus one send; taking the draft out of its folder raises no extra event.
    EXPECT_EQ(m_abgelegt, 3);
}

TEST_F(Verfassen, a_send_without_recipients_files_nothing_and_says_why)
{
    auto f = Neu();
    Zeige(f);
    // Separators and blanks alone yield no recipient, so a check for an empty field would not be
    // enough.
    f->An().SetText(" ; , ");
    std::optional<bool> gesendet;
    Starte(f->SendeAsync(), gesendet);
    const std::string warum = "Im Feld „An“ oder „Cc“ muss mindestens ein Empfänger stehen.";
    EXPECT_EQ(f->Status(), warum);
    ASSERT_TRUE(Frage(*f));
    // The optional stays empty until SendeAsync has finished, which tells "still waiting for the
    // message" apart from "finished with false".
    EXPECT_FALSE(gesendet) << "die Meldung wird abgewartet";
    Antworte(*f, MessageBoxResult::OK);
    EXPECT_EQ(gesendet, false);
    EXPECT_TRUE(f->IstGezeigt());
    EXPECT_EQ(Anzahl(*m_konto, "Postausgang"), 0u);
    EXPECT_EQ(m_abgelegt, 0);
    // The window is still shown after the failed send; discarding closes it without a further
    // question.
    f->Verwirf();
}

TEST_F(Verfassen, discarding_moves_a_saved_copy_to_the_deleted_items_and_a_new_mail_files_nothing)
{
    auto nie = Neu();
    Zeige(nie);
    nie->Betreff().SetText("nie gespeichert");
    nie->Verwirf();
    Runden();
    EXPECT_FALSE(nie->IstGezeigt());
    // Nothing was ever saved, so there is no copy to move and no event to raise.
    EXPECT_EQ(m_abgelegt, 0);

    auto f = Neu();
    Zeige(f);
    f->Betreff().SetText("weg damit");
    ASSERT_TRUE(f->Speichere());
    f->Verwirf();
    Runden();
    EXPECT_FALSE(f->IstGezeigt()) << "ohne Frage zu";
    EXPECT_EQ(Anzahl(*m_konto, "Entwürfe"), 0u);
    const auto geloescht = m_konto->OrdnerDerArt(Modell::Ordnerart::Geloescht, "Gelöschte Elemente");
    ASSERT_EQ(geloescht->Nachrichten().size(), 1u);
    EXPECT_EQ(geloescht->Nachrichten()[0]->Betreff(), "weg damit");
}

TEST_F(Verfassen, closing_asks_only_after_a_change_and_follows_the_answer)
{
    auto original = std::make_shared<Modell::Nachricht>();
    original->SetAbsender({ "Bob", "bob@example.org" });
    original->SetBetreff("Frage");
    // Line ends come back from the document as "\n", and that difference alone must not count as a
    // change when the untouched reply is closed.
    original->SetText("Hallo\r\nAnna");

    // An untouched reply closes without a question.
    auto still = Neu(Modell::Entwurf::Antwort(original, false, std::nullopt));
    Zeige(still);
    EXPECT_TRUE(still->Close());
    Runden();
    EXPECT_FALSE(Frage(*still));

    // One answer to the question: offen says whether the window is still shown afterwards,
    // entwuerfe how many drafts exist then.
    struct Fall {
        const char* name;
        std::function<void(VerfassenFenster&)> aendere;
        MessageBoxResult antwort;
        bool offen;
        std::size_t entwuerfe;
    };
    // Appends a run to the first block, which must be a paragraph for the cast to hold.
    const auto tippe = [](VerfassenFenster& f) {
        auto lauf = UI::Neu<UI::Run>();
        lauf->SetText("x");
        static_cast<UI::Paragraph&>(*f.Inhalt().Document()->Blocks()[0]).Inlines().Add(lauf);
    };
    // Formatting alone leaves the text as it was; the HTML tells the change.
    const auto fett = [](VerfassenFenster& f) {
        const auto& bloecke = f.Inhalt().Document()->Blocks();
        // Paragraphs from empty lines have no inlines, so this looks for the first one with
        // content and makes only its first inline bold.
        for (std::int32_t i = 0; i < bloecke.Count(); ++i)
            if (auto& absatz = static_cast<UI::Paragraph&>(*bloecke[i]); absatz.Inlines().Count() > 0) {
                absatz.Inlines()[0]->SetValue(UI::TextElement::FontWeightProperty(), 700);
                return;
            }
    };
    // Yes saves a draft and closes, No closes without one, Cancel keeps the window open and saves
    // nothing.
    const std::vector<Fall> faelle = {
        { "Ja", tippe, MessageBoxResult::Yes, false, 1 },
        { "Nein", tippe, MessageBoxResult::No, false, 0 },
        { "Abbrechen", tippe, MessageBoxResult::Cancel, true, 0 },
        { "nur fett, Abbrechen", fett, MessageBoxResult::Cancel, true, 0 },
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auto f = Neu(Modell::Entwurf::Antwort(original, false, std::nullopt));
        Zeige(f);
        fall.aendere(*f);
        // Close returns false in every case, even for Yes and No, because the answer comes later
        // and only then decides whether the window goes.
        EXPECT_FALSE(f->Close()) << "die Frage hält das Fenster offen";
        Runden();
        ASSERT_TRUE(Frage(*f));
        // A second close while the question is open asks nothing more.
        f->Close();
        Runden();
        // The one owned window is the question itself; a second question would make it 2.
        EXPECT_EQ(f->OwnedWindows().size(), 1u);
        Antworte(*f, fall.antwort);
        EXPECT_EQ(f->IstGezeigt(), fall.offen);
        EXPECT_EQ(Anzahl(*m_konto, "Entwürfe"), fall.entwuerfe);
        // Only the Cancel cases get here with an open window.
        if (f->IstGezeigt())
            f->Verwirf();
        Runden();
        // Clean up the saved draft so the next case counts from zero.
        if (const auto entwuerfe = OrdnerNamens(*m_konto, "Entwürfe"))
            for (const auto& n : std::vector(entwuerfe->Nachrichten()))
                m_konto->Loesche(n);
    }
}

}
}
