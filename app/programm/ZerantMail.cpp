// The mail client's entry point: the host from the environment, the
// application over the process's arguments.
#include "app/App.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> argumente(argv, argv + argc);
    auto app = std::make_shared<Zerant::Mail::Client::App>(std::move(argumente));
    return Zerant::UI::ZerantApp::Starte(app, Zerant::UI::Hostwahl::Aktuell());
}
