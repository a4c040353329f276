/*
 * Fills the message and inner failure of the exception types when they are built; the types with a
 * standard German text fall back to it when the caller passes an empty message. Strings are moved
 * up the chain to the base class, which stores them once.
 */
#include "base/Exception.h"

#include <utility>

namespace Zerant {

Exception::Exception(std::string message, std::exception_ptr inner)
    : m_message(std::move(message))
    , m_inner(std::move(inner))
{
}

ArgumentException::ArgumentException(std::string message, std::string paramName, std::exception_ptr inner)
    : Exception(std::move(message), std::move(inner))
    , m_paramName(std::move(paramName))
{
}

// The parameter name comes first here but second in ArgumentException, so the two strings swap
// places on the way to the base.
ArgumentNullException::ArgumentNullException(std::string paramName, std::string message)
    : ArgumentException(message.empty() ? "Der Wert darf nicht null sein." : std::move(message), std::move(paramName))
{
}

ArgumentOutOfRangeException::ArgumentOutOfRangeException(std::string paramName, std::string message)
    : ArgumentException(message.empty() ? "Der Wert liegt außerhalb des gültigen Bereichs." : std::move(message),
          std::move(paramName))
{
}

ObjectDisposedException::ObjectDisposedException(const std::string& objectName, std::string message)
    : InvalidOperationException(message.empty()
              ? "Auf das verworfene Objekt „" + objectName + "“ kann nicht zugegriffen werden."
              : std::move(message))
{
}

OperationCanceledException::OperationCanceledException(std::string message)
    : Exception(std::move(message))
{
}

}
