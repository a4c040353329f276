#pragma once
// The toolkit's application object: where every exception that the toolkit
// caught from code it called is reported (UnhandledException), and the flow
// direction of the user-interface language.

#include "base/GeteiltesEreignis.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class UnbehandelteAusnahmeEventArgs {
public:
    explicit UnbehandelteAusnahmeEventArgs(std::exception_ptr exception) noexcept
        : m_exception(std::move(exception))
    {
    }
    const std::exception_ptr& Exception() const noexcept { return m_exception; }
    // True: the application took the exception.
    bool Handled() const noexcept { return m_handled; }
    void SetHandled(bool handled) noexcept { m_handled = handled; }

private:
    std::exception_ptr m_exception;
    bool m_handled = false;
};

enum class FlowDirection : std::uint8_t { LeftToRight = 0, RightToLeft = 1 };

class Anwendung {
public:
    Anwendung() = delete;

    // Handlers run on the reporting thread, in the order added.
    static GeteiltesEreignis<UnbehandelteAusnahmeEventArgs&>& UnhandledException();

    // Raises UnhandledException; whether a handler marked it handled. Counts
    // the report on this thread, also without handlers. An exception thrown by
    // a handler leaves Melde.
    static bool Melde(const std::exception_ptr& ausnahme);
    // Offers a breached limit once inside a signal scope; the caller throws it
    // when this returns false.
    static bool MeldeAusnahme(const std::exception_ptr& ausnahme);
    // Number of Melde calls made on this thread.
    static std::int32_t Meldungen() noexcept;

    // From the language of the current user-interface culture.
    static FlowDirection WirksameFlowDirection();
    // Whether the language tag (with "-" or "_") is written right to left; a
    // script subtag decides over the language.
    static bool RichtungDerSprache(std::string_view kultur) noexcept;
    // The current user-interface culture as a language tag ("de-DE"), from
    // LC_ALL, LC_MESSAGES or LANG; empty for the C locale.
    static std::string UiKultur();

    // Opens a link address for the hyperlink element; none by default.
    static std::function<void(const std::string&)> LinkOeffner();
    static void SetLinkOeffner(std::function<void(const std::string&)> oeffner);
};

}
