/*
 * Carries one outgoing mail as a value, with helpers to build its lists and print it. The lists
 * are shared and immutable, so copying a draft copies pointers and not recipients or attachments.
 */
#pragma once
// An outgoing mail as the MIME writer takes it.

#include "base/DateTime.h"
#include "base/RecordText.h"
#include "mail/mime/MimeAdresse.h"
#include "mail/mime/MimeAnhang.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Mail {

template <typename T>
using MimeListe = std::shared_ptr<const std::vector<T>>; // compares by identity; null counts as empty

template <typename T>
MimeListe<T> NeueMimeListe(std::vector<T> elemente)
{
    // An empty vector gives a list that is not null. Both count as empty, yet they compare as
    // different.
    return std::make_shared<const std::vector<T>>(std::move(elemente));
}

struct MimeEntwurf {
    MimeAdresse Absender;
    MimeListe<MimeAdresse> An;
    MimeListe<MimeAdresse> Cc;
    // Blind copies: for the SMTP envelope only; the writer never puts them
    // into a header.
    MimeListe<MimeAdresse> Bcc;
    std::string Betreff;
    std::string Text;
    std::optional<std::string> Html;
    MimeListe<MimeAnhang> Anhaenge;
    DateTimeOffset Datum;
    std::string MessageId; // with its angle brackets
    std::optional<std::string> InReplyTo;

    // Two drafts with the same recipients in separately built lists are unequal; copies of one
    // draft are equal.
    bool operator==(const MimeEntwurf&) const = default;
    std::string ToString() const;
};

template <typename T>
std::string MimeListenText(const MimeListe<T>& liste)
{
    // Null and empty lists both give "[]", two elements give "[ a, b ]".
    std::string text = "[";
    if (liste)
        for (std::size_t i = 0; i < liste->size(); ++i)
            text += (i ? ", " : " ") + (*liste)[i].ToString() + (i + 1 == liste->size() ? " " : "");
    return text + "]";
}

inline std::string MimeEntwurf::ToString() const
{
    return RecordText("MimeEntwurf")
        .Feld("Absender", Absender)
        .FeldText("An", MimeListenText(An))
        .FeldText("Cc", MimeListenText(Cc))
        .FeldText("Bcc", MimeListenText(Bcc))
        .Feld("Betreff", Betreff)
        .Feld("Text", Text)
        .Feld("Html", Html)
        .FeldText("Anhaenge", MimeListenText(Anhaenge))
        .FeldText("Datum", Datum.ToIsoString())
        .Feld("MessageId", MessageId)
        .Feld("InReplyTo", InReplyTo)
        .Str();
}

}
