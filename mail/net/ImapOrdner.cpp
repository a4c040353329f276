/*
 * Turns the records from IMAP answers into RecordText strings and decides whether a mailbox can be
 * selected. The lists sit behind shared pointers, so ListenText and Waehlbar both have to cope
 * with a null one.
 */
#include "mail/net/ImapOrdner.h"

#include "base/RecordText.h"
#include "base/Utf.h"

#include <algorithm>

namespace Zerant::Global::Mail {

namespace {

// A null list and an empty one both give "[]"; the entries a and b give "[a, b]".
std::string ListenText(const std::shared_ptr<const std::vector<std::string>>& liste)
{
    std::string text = "[";
    if (liste) {
        for (std::size_t i = 0; i < liste->size(); ++i)
            text += (i > 0 ? ", " : "") + (*liste)[i];
    }
    return text + "]";
}

}

bool ImapOrdner::Waehlbar() const noexcept
{
    // Without attributes nothing speaks against selecting the mailbox, so the answer is yes.
    if (!Merkmale)
        return true;
    return std::none_of(Merkmale->begin(), Merkmale->end(), [](const std::string& merkmal) {
        return GleichOhneAsciiFall(merkmal, "\\Noselect") || GleichOhneAsciiFall(merkmal, "\\NonExistent");
    });
}

std::string ImapOrdner::ToString() const
{
    return RecordText("ImapOrdner")
        .Feld("Name", Name)
        .Feld("Pfad", Pfad)
        .Feld("Trennzeichen", Trennzeichen)
        .FeldText("Merkmale", ListenText(Merkmale))
        .Feld("Waehlbar", Waehlbar())
        .Str();
}

std::string ImapOrdnerStand::ToString() const
{
    return RecordText("ImapOrdnerStand").Feld("UidValidity", UidValidity).Feld("UidNext", UidNext).Feld("Anzahl", Anzahl).Str();
}

std::string ImapMailKopf::ToString() const
{
    // Eingang is optional and becomes empty text when it is missing.
    return RecordText("ImapMailKopf")
        .Feld("Uid", Uid)
        .FeldText("Flags", ListenText(Flags))
        .Feld("Groesse", Groesse)
        .FeldText("Eingang", Eingang ? Eingang->ToIsoString() : std::string())
        .Str();
}

std::string ImapEreignis::ToString() const
{
    return RecordText("ImapEreignis").Feld("Art", Art).Feld("Nummer", Nummer).Str();
}

}
