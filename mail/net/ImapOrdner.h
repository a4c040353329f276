#pragma once
// The records the IMAP mailbox and message commands return.

#include "base/DateTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Global::Mail {

// One mailbox from LIST.
struct ImapOrdner {
    std::string Name; // decoded from modified UTF-7, for display
    std::string Pfad; // exactly as the server sent it; used in every later command
    std::optional<std::string> Trennzeichen; // none for NIL
    // The attributes as sent; compares by identity.
    std::shared_ptr<const std::vector<std::string>> Merkmale;

    // False for \Noselect and \NonExistent (any case).
    bool Waehlbar() const noexcept;

    bool operator==(const ImapOrdner&) const = default;
    std::string ToString() const;
};

// What SELECT reports; 0 for what it does not.
struct ImapOrdnerStand {
    std::uint32_t UidValidity = 0;
    std::uint32_t UidNext = 0;
    std::int32_t Anzahl = 0;

    bool operator==(const ImapOrdnerStand&) const = default;
    std::string ToString() const;
};

// One message of the header fetch.
struct ImapMailKopf {
    std::uint32_t Uid = 0;
    // The flags as sent; compares by identity.
    std::shared_ptr<const std::vector<std::string>> Flags;
    std::int64_t Groesse = 0;
    std::optional<DateTimeOffset> Eingang;

    bool operator==(const ImapMailKopf&) const = default;
    std::string ToString() const;
};

// One notice during IDLE: the word after the message number, or "BYE" with 0.
struct ImapEreignis {
    std::string Art;
    std::int64_t Nummer = 0;

    bool operator==(const ImapEreignis&) const = default;
    std::string ToString() const;
};

}
