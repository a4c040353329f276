#pragma once
// The UI thread's poll loop on Linux: the dispatcher's work, then one poll
// over the display connection and the D-Bus connections, then the sources.
// The dispatcher's wake signal is itself an eventfd and is polled as entry
// 0, so a post from any thread wakes the poll without a forwarding thread.

#include "ui/core/ISchleifenQuelle.h"
#include "ui/hosts/linux/Libc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Zerant::UI {
class Dispatcher;
}

namespace Zerant::UI::Linux {

// How the loop waits.
class ISystemWarten {
public:
    virtual ~ISystemWarten() = default;
    // poll's result; the error number is Libc::LetzterFehler.
    virtual int Warte(PollEintrag* eintraege, std::size_t anzahl, std::int32_t frist) = 0;
};

class LinuxWarten final : public ISystemWarten {
public:
    // Installs the library resolver and ignores SIGPIPE for the process.
    LinuxWarten();
    int Warte(PollEintrag* eintraege, std::size_t anzahl, std::int32_t frist) override;
};

class LinuxSchleife {
public:
    static constexpr std::size_t kMaxQuellen = 64;
    static constexpr std::int32_t kFehlergrenze = 1000;

    using Uhr = std::function<std::int64_t()>;

    // Without a clock the process's monotonic millisecond clock.
    explicit LinuxSchleife(std::shared_ptr<ISystemWarten> warten = nullptr, Uhr uhr = nullptr);
    LinuxSchleife(const LinuxSchleife&) = delete;
    LinuxSchleife& operator=(const LinuxSchleife&) = delete;

    // ArgumentNullException "quelle"; InvalidOperationException for a 65th.
    // A source already listed is ignored.
    void Melde(std::shared_ptr<ISchleifenQuelle> quelle);
    // During a turn the source is still served in it and removed after it.
    void Entferne(const ISchleifenQuelle* quelle);
    std::size_t Quellen() const noexcept { return m_quellen.size(); }

    // ArgumentNullException "weiter".
    void Laufe(Dispatcher& dispatcher, const std::function<bool()>& weiter);
    void Runde(Dispatcher& dispatcher);

    // Failed polls in a row (interrupted ones do not count).
    std::int32_t Fehlschlaege() const noexcept { return m_fehlschlaege; }

private:
    void InnereRunde(Dispatcher& dispatcher);
    void RaeumeAuf() noexcept;

    std::shared_ptr<ISystemWarten> m_warten;
    Uhr m_uhr;
    std::vector<std::shared_ptr<ISchleifenQuelle>> m_quellen;
    std::vector<const ISchleifenQuelle*> m_spaeterEntfernen;
    std::vector<PollEintrag> m_eintraege;
    std::int32_t m_fehlschlaege = 0;
    int m_letzterFehler = 0;
    bool m_inRunde = false;
};

}
