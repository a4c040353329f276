#pragma once
// Writes everything an account shows, all folders with all messages, into a
// new Unicode data file. Messages keep their full MAPI form when they have
// one; the read and follow-up state written is always the model's.

#include "mailmodel/Konto.h"
#include "pst/MapiMessage.h"

#include <cstddef>
#include <filesystem>
#include <memory>
// After a standard header, so Asio sees the library's configuration in every TU.
#include <asio/awaitable.hpp>

namespace Zerant::Global::Office {
class PstSchreiber;
}

namespace Zerant::Mail::Modell {

class PstExport {
public:
    // The folder tree with its messages and their states, as the model held it.
    struct Bild;

    // Takes the tree on the calling thread (the one that owns the model) and
    // writes the file on the thread pool; returns the number of messages.
    // The file appears under pfad only once complete: after a failure the
    // old file, or none, is left there.
    static asio::awaitable<std::size_t> SchreibeAsync(const std::shared_ptr<Konto>& konto, std::filesystem::path pfad);
    // The same, all on the calling thread.
    static std::size_t Schreibe(const std::shared_ptr<Konto>& konto, const std::filesystem::path& pfad);
    // Every top folder under the writer's top folder of the user's mail.
    static std::size_t Schreibe(const std::shared_ptr<Konto>& konto, Global::Office::PstSchreiber& pst);

    static std::shared_ptr<const Bild> Schnappschuss(const std::shared_ptr<Konto>& konto);
    static std::size_t Schreibe(const Bild& bild, Global::Office::PstSchreiber& pst);
    static std::size_t Schreibe(const Bild& bild, const std::filesystem::path& pfad);

    // The message as written: its MAPI form (or its fields) with the model's
    // read and follow-up state.
    static Global::Office::MapiMessage Mapi(const Nachricht& n);
    // The properties of a message that has no MAPI form.
    static Global::Office::MapiPropertyListe Felder(const Nachricht& n);
};

}
