/*
 * Builds a record's text in one growing string: each added member picks its own opening separator,
 * and Str() closes the brace on a copy, so adding may continue.
 */
#include "base/RecordText.h"

#include <fmt/format.h>

namespace Zerant {

std::string Detail::DoubleText(double value)
{
    return fmt::format("{}", value);
}

RecordText::RecordText(std::string_view typeName)
    : m_text(typeName)
{
}

RecordText& RecordText::FeldText(std::string_view name, std::string_view text)
{
    m_text += m_hasMembers ? ", " : " { ";
    m_text += name;
    m_text += " = ";
    m_text += text;
    m_hasMembers = true;
    return *this;
}

std::string RecordText::Str() const
{
    return m_hasMembers ? m_text + " }" : m_text + " { }";
}

}
