#pragma once
// Stand-in until the desktop services arrive: the service that shows the
// application's tray icons.

#include <memory>

namespace Zerant::UI {

class TrayIcon;

class ITaskleistendienst {
public:
    virtual ~ITaskleistendienst() = default;
    virtual void Zeige(const std::shared_ptr<TrayIcon>& icon) = 0;
    virtual void Entferne(const std::shared_ptr<TrayIcon>& icon) = 0;
};

}
