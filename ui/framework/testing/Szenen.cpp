/*
 * Maps scene names to freshly built scene objects and delays a callback until a window's content
 * has been loaded and laid out. Names and factory both use each scene's kName, so a new scene
 * needs an entry in the list and a branch in the factory.
 */
#include "ui/framework/testing/Szenen.h"

#include "ui/framework/testing/Bandszene.h"
#include "ui/framework/testing/Baumszene.h"
#include "ui/framework/testing/Datumswahlszene.h"
#include "ui/framework/testing/Kalenderszene.h"
#include "ui/framework/testing/Kombinationsszene.h"
#include "ui/framework/testing/Meldungsszene.h"
#include "ui/framework/testing/Reglerszene.h"
#include "ui/controls/basic/Window.h"
#include "ui/core/Dispatcher.h"

#include <stdexcept>

namespace Zerant::UI::Test {

std::vector<std::string_view> Szenen::Namen() { return { Meldungsszene::kName, Kalenderszene::kName, Reglerszene::kName, Bandszene::kName, Baumszene::kName, Kombinationsszene::kName, Datumswahlszene::kName }; }

std::unique_ptr<Szene> Szenen::Erzeuge(std::string_view name)
{
    if (name == Meldungsszene::kName)
        return std::make_unique<Meldungsszene>();
    if (name == Kalenderszene::kName)
        return std::make_unique<Kalenderszene>();
    if (name == Reglerszene::kName)
        return std::make_unique<Reglerszene>();
    if (name == Bandszene::kName)
        return std::make_unique<Bandszene>();
    if (name == Baumszene::kName)
        return std::make_unique<Baumszene>();
    if (name == Kombinationsszene::kName)
        return std::make_unique<Kombinationsszene>();
    if (name == Datumswahlszene::kName)
        return std::make_unique<Datumswahlszene>();
    return nullptr;
}

void Szenen::NachErstemLayout(Window& fenster, std::function<void()> gezeigt)
{
    // Empty content and content that is no UIElement both end up null here and are refused, since
    // the Loaded handler needs an element to sit on.
    const auto inhalt = std::dynamic_pointer_cast<UIElement>(fenster.Content().AlsObjekt());
    if (!inhalt)
        throw std::logic_error("Eine Szene braucht ein Element als Fensterinhalt.");
    // The handler holds itself weakly, so it ends with its element.
    auto selbst = std::make_shared<std::weak_ptr<const RoutedEventHandlerBasis>>();
    *selbst = inhalt->AddHandler<RoutedEventArgs>(FrameworkElement::LoadedEvent(),
        [selbst, gezeigt = std::move(gezeigt)](UIElement& element, RoutedEventArgs&) {
            // Removing the handler on the first Loaded keeps a later reload of the same content
            // from posting gezeigt again.
            if (const HandlerZeiger h = selbst->lock())
                element.RemoveHandler(FrameworkElement::LoadedEvent(), h);
            // Below layout, so the pass that loaded the content has ended.
            Dispatcher::Aktuell()->Post(DispatcherPrioritaet::Hintergrund, gezeigt);
        });
}

}
