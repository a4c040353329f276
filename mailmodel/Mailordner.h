#pragma once
// A folder of an account with its messages and subfolders.

#include "mailmodel/Nachricht.h"
#include "mailmodel/Ordnerart.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Mail::Modell {

class Mailordner {
public:
    Mailordner(std::string name, Ordnerart art);

    const std::string& Name() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    Ordnerart Art() const noexcept { return m_art; }
    std::vector<std::shared_ptr<Nachricht>>& Nachrichten() noexcept { return m_nachrichten; }
    const std::vector<std::shared_ptr<Nachricht>>& Nachrichten() const noexcept { return m_nachrichten; }
    std::vector<std::shared_ptr<Mailordner>>& Unterordner() noexcept { return m_unterordner; }
    const std::vector<std::shared_ptr<Mailordner>>& Unterordner() const noexcept { return m_unterordner; }
    bool HatKennung() const noexcept { return m_hatKennung; }
    void SetHatKennung(bool wert) noexcept { m_hatKennung = wert; }
    std::uint32_t Kennung() const noexcept { return m_kennung; }
    void SetKennung(std::uint32_t kennung) noexcept { m_kennung = kennung; }

    int Ungelesen() const noexcept;
    // The counter of the folder tree: "[n]" for drafts, outbox and junk
    // when not empty, else the unread count when above 0, else "".
    std::string Zaehler() const;

private:
    std::string m_name;
    Ordnerart m_art;
    std::vector<std::shared_ptr<Nachricht>> m_nachrichten;
    std::vector<std::shared_ptr<Mailordner>> m_unterordner;
    bool m_hatKennung = false;
    std::uint32_t m_kennung = 0;
};

}
