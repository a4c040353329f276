#pragma once
// The mail client's application object: keeps the host's appearance and
// decides at start which accounts and data files the main window shows.
#include "ui/hosts/HostVertraege.h"
#include "ui/hosts/linux/ZerantApp.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Mail::Client {

class App final : public UI::ZerantAnwendung {
public:
    // The process's arguments, the program's own path first.
    explicit App(std::vector<std::string> argumente);

    void BeimStart(UI::IZerantHost& host) override;
    std::shared_ptr<UI::Window> ErzeugeHauptfenster() override;

    // The arguments after the program's own path that end in ".pst" or
    // ".ost", letters in any case, in their order.
    static std::vector<std::string> Dateiargumente(const std::vector<std::string>& argumente);

    const std::optional<UI::SystemDarstellung>& Darstellung() const noexcept { return m_darstellung; }

private:
    std::vector<std::string> m_argumente;
    std::optional<UI::SystemDarstellung> m_darstellung;
};

}
