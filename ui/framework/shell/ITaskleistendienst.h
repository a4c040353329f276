#pragma once
// The service that shows the application's tray icons: on Linux the
// StatusNotifierItems on the session bus.

#include <memory>

namespace Zerant::UI {

class TrayIcon;

class ITaskleistendienst {
public:
    virtual ~ITaskleistendienst() = default;
    // Shows the icon, or updates it when it is shown already.
    virtual void Zeige(const std::shared_ptr<TrayIcon>& icon) = 0;
    virtual void Entferne(const std::shared_ptr<TrayIcon>& icon) = 0;
};

}
