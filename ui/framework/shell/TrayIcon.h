#pragma once
// The tray icons of a UI thread and the service that shows them. Each UI
// thread has its own; a host sets its service when it starts and clears it
// when it ends.

#include <memory>
#include <vector>

namespace Zerant::UI {

class ITaskleistendienst;

class TrayIcon {
public:
    static const std::shared_ptr<ITaskleistendienst>& Dienst();
    // Moves every visible icon from the old service to the new one.
    static void SetDienst(std::shared_ptr<ITaskleistendienst> dienst);
    // The visible icons of the calling thread, in the order they appeared.
    static std::vector<std::shared_ptr<TrayIcon>>& Sichtbare();
};

}
