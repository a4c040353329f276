/*
 * Carries out the activation of a link and reports its changes to the TextBlock at the root of its
 * tree. Loese drives an activation: navigation handlers and opener first, then click handlers,
 * then the command, with the callbacks run through Bewache so that one failure does not stop the
 * next. A changed command or parameter passes through PruefeBefehl, which reports only when the
 * answer flips. The slot m_gehalten points at a local of the running Loese and is null outside an
 * activation.
 */
#include "ui/controls/text/Hyperlink.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/tree/EventManager.h"

#include <fmt/format.h>

namespace Zerant::UI {

RequestNavigateEventArgs::RequestNavigateEventArgs(
    const RoutedEvent* routedEvent, std::shared_ptr<const Zerant::Uri> uri, Hyperlink* verweis)
    : RoutedEventArgs(routedEvent)
    , m_uri(std::move(uri))
    , m_verweis(verweis)
{
    // Tests the member, because the parameter has been moved from and is empty by now.
    if (!m_uri)
        throw ArgumentNullException("uri");
}



const ZerantProperty<std::shared_ptr<const Zerant::Uri>>& Hyperlink::NavigateUriProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<const Zerant::Uri>>::Register<Hyperlink>("NavigateUri",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<const Zerant::Uri>&,
                        const std::shared_ptr<const Zerant::Uri>&) { static_cast<Hyperlink&>(o).MeldeVerweis(); }});
    return p;
}

const ZerantProperty<std::shared_ptr<ICommand>>& Hyperlink::CommandProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<ICommand>>::Register<Hyperlink>("Command",
        {.Changed = [](ZerantObject& o, const std::shared_ptr<ICommand>&, const std::shared_ptr<ICommand>& neu) {
            static_cast<Hyperlink&>(o).BeobachteBefehl(neu);
        }});
    return p;
}

const ZerantProperty<Objekt>& Hyperlink::CommandParameterProperty()
{
    // CanExecute takes the parameter, so a new value can change the answer and the command is
    // asked again.
    static const auto& p = ZerantProperty<Objekt>::Register<Hyperlink>("CommandParameter",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) { static_cast<Hyperlink&>(o).PruefeBefehl(); }});
    return p;
}

const ZerantProperty<bool>& Hyperlink::IsEnabledProperty()
{
    // The command is not asked here; Wirksam combines this flag with its last answer.
    static const auto& p = ZerantProperty<bool>::Register<Hyperlink>("IsEnabled",
        {.DefaultValue = true,
            .Changed = [](ZerantObject& o, const bool&, const bool&) { static_cast<Hyperlink&>(o).MeldeVerweis(); }});
    return p;
}

const ZerantProperty<Objekt>& Hyperlink::ToolTipProperty()
{
    static const auto& p = ZerantProperty<Objekt>::Register<Hyperlink>("ToolTip",
        {.Changed = [](ZerantObject& o, const Objekt&, const Objekt&) { static_cast<Hyperlink&>(o).MeldeVerweis(); }});
    return p;
}

const TypedRoutedEvent<RequestNavigateEventArgs>& Hyperlink::RequestNavigateEvent()
{
    static const auto& e
        = EventManager::Register<RequestNavigateEventArgs>("RequestNavigate", RoutingStrategy::Bubble, &kTyp);
    return e;
}

const TypedRoutedEvent<RoutedEventArgs>& Hyperlink::ClickEvent()
{
    // Labels the arguments in Loese, which raises them on m_click alone; unlike RequestNavigate,
    // they are not raised on the TextBlock there.
    static const auto& e = EventManager::Register<RoutedEventArgs>("Click", RoutingStrategy::Bubble, &kTyp);
    return e;
}

template <typename F>
void Hyperlink::Bewache(F&& f)
{
    try {
        f();
    } catch (...) {
        std::exception_ptr ausnahme = std::current_exception();
        // The application is asked first, even for later failures. If it takes neither A nor a
        // following B, A stays in the slot and B is dropped.
        if (!Anwendung::MeldeAusnahme(ausnahme) && m_gehalten && !*m_gehalten)
            *m_gehalten = std::move(ausnahme);
    }
}

EreignisToken Hyperlink::AddClick(ClickHandler handler)
{
    // Each handler is wrapped on its own, so an exception ends only that handler and those added
    // after it still run.
    return m_click.Add([handler = std::move(handler)](Hyperlink& verweis, RoutedEventArgs& e) {
        verweis.Bewache([&] { handler(verweis, e); });
    });
}

EreignisToken Hyperlink::AddRequestNavigate(NavigateHandler handler)
{
    return m_navigate.Add([handler = std::move(handler)](Hyperlink& verweis, RequestNavigateEventArgs& e) {
        verweis.Bewache([&] { handler(verweis, e); });
    });
}

TextBlock* Hyperlink::WurzelBlock() const noexcept
{
    // Null for a detached link and also for a root of another type, such as a Paragraph.
    ZerantObject* wurzel = Wurzel();
    return wurzel && wurzel->LaufzeitTyp().IstGleichOderAbgeleitet(TextBlock::kTyp) ? static_cast<TextBlock*>(wurzel)
                                                                                     : nullptr;
}

void Hyperlink::MeldeVerweis()
{
    if (TextBlock* block = WurzelBlock())
        block->VerweisGeaendert(*this);
}

void Hyperlink::Loese()
{
    if (!Wirksam())
        return;
    // m_tiefe counts the activations of this link already on the stack. Values 0 to 15 pass, so 16
    // can nest and the seventeenth is reported and dropped.
    if (m_tiefe >= kAusloesetiefe) {
        Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(fmt::format(
            "Ein Handler löst den Hyperlink immer wieder aus (mehr als {} Stufen); das weitere Auslösen entfällt.",
            kAusloesetiefe))));
        return;
    }
    // A handler may take the link or its TextBlock out of the tree.
    const std::shared_ptr<ZerantObject> halter = shared_from_this();
    // Looked up before any handler runs: once a handler has detached the link, WurzelBlock would
    // no longer find the block.
    TextBlock* const block = WurzelBlock();
    const std::shared_ptr<ZerantObject> blockHalter = block ? block->shared_from_this() : nullptr;
    ++m_tiefe;
    std::exception_ptr gehalten;
    // A nested activation collects into its own slot and rethrows at its end; the outer slot is
    // put back afterwards.
    std::exception_ptr* const aussen = m_gehalten;
    m_gehalten = &gehalten;
    {
        // This scope closes before the rethrow below, so depth and outer slot are restored by then
        // and m_gehalten does not keep pointing at a local that is gone.
        const auto zurueck = BeimVerlassen([this, aussen] {
            m_gehalten = aussen;
            --m_tiefe;
        });
        if (const auto adresse = NavigateUri())
            Navigiere(adresse, block);
        // Click follows even when a navigation handler has marked its event as handled.
        RoutedEventArgs klick(&ClickEvent());
        m_click.Raise(*this, klick);
        if (const auto befehl = Command()) {
            const Objekt parameter = CommandParameter();
            Bewache([&] {
                // Asked afresh, since the handlers above may have changed what the check at the
                // start of Loese relied on.
                if (befehl->CanExecute(parameter))
                    befehl->Execute(parameter);
            });
        }
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
}

void Hyperlink::Navigiere(const std::shared_ptr<const Zerant::Uri>& adresse, TextBlock* block)
{
    // One argument object goes to the link's own handlers and then up from the TextBlock, so
    // Handled set on either way keeps the opener from running.
    RequestNavigateEventArgs e(&RequestNavigateEvent(), adresse, this);
    m_navigate.Raise(*this, e);
    if (block)
        Bewache([&] { block->RaiseEvent(e); });
    if (e.Handled() || !adresse->IstAbsolut())
        return;
    const std::string& schema = adresse->Schema();
    // Handlers have already seen an address with another scheme, such as ftp; it just goes no
    // further.
    if (schema != "http" && schema != "https" && schema != "mailto")
        return;
    if (const auto oeffner = Anwendung::LinkOeffner())
        Bewache([&] { oeffner(adresse->AbsoluteForm()); });
}

std::string Hyperlink::Zieladresse() const
{
    const auto adresse = NavigateUri();
    if (!adresse)
        return {};
    std::string text = adresse->AbsoluteForm();
    const Hostart art = adresse->HostArt();
    // Without user information, or with a host of kind Basic or Keine, the address is returned
    // bare. Otherwise the host is put in front, so an IPv6 host ::1 reads "Host [::1]: " before
    // the address.
    if (!adresse->Teile().Benutzerinfo || art == Hostart::Basic || art == Hostart::Keine)
        return text;
    const std::string& host = *adresse->Teile().Host;
    return "Host " + (art == Hostart::IPv6 ? "[" + host + "]" : host) + ": " + text;
}

void Hyperlink::BeobachteBefehl(const std::shared_ptr<ICommand>& neu)
{
    // The link is handed over as a weak pointer, so this registration does not itself need to own
    // it.
    BefehlsBeobachter::Wechsle(
        m_beobachter, weak_from_this(), neu, [](ZerantObject& o) { static_cast<Hyperlink&>(o).PruefeBefehl(); });
    PruefeBefehl();
}

void Hyperlink::PruefeBefehl()
{
    // Without a command the link counts as executable, so one with only an address stays active.
    bool kann = true;
    if (const auto befehl = Command()) {
        try {
            kann = befehl->CanExecute(CommandParameter());
        } catch (...) {
            std::exception_ptr ausnahme = std::current_exception();
            // If the application does not take the failure, it propagates and m_kannAusfuehren
            // keeps its old value.
            if (!Anwendung::MeldeAusnahme(ausnahme))
                throw;
            kann = false;
        }
    }
    if (kann == m_kannAusfuehren)
        return;
    // Stored before the report, so a TextBlock that asks Wirksam in response gets the new answer.
    m_kannAusfuehren = kann;
    MeldeVerweis();
}

}
