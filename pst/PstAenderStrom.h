#pragma once
// An existing data file opened for editing in place: read and write, with an
// exclusive lock so no other program edits it at the same time.

#include "base/Datei.h"
#include "pst/PstStrom.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace Zerant::Global::Office {

class PstAenderStrom final : public PstStrom {
public:
    // IOException when another program holds the file; the errno kinds of
    // OffeneDatei otherwise.
    static std::shared_ptr<PstAenderStrom> Oeffne(const std::filesystem::path& path);

    std::uint64_t Laenge() const override;
    void LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer) override { m_datei.LiesAn(offset, buffer); }
    void SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data) override;
    void Schliesse() noexcept override
    {
        m_laenge.reset();
        m_datei.Schliesse();
    }
    bool Aenderbar() const noexcept override { return m_datei.Offen(); }
    void SetzeLaenge(std::uint64_t laenge) override;
    void Synchronisiere() override;

private:
    explicit PstAenderStrom(OffeneDatei datei) : m_datei(std::move(datei)) {}

    OffeneDatei m_datei;
    // The file is locked against other programs and changes only through
    // this stream: its length is asked once and then followed, instead of an
    // fstat for every block read and written. Unknown again after a failed
    // write or cut.
    mutable std::optional<std::uint64_t> m_laenge;
};

}
