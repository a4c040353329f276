/*
 * Pins down which exception types a handler for a base type catches, and that an ArgumentException
 * carries message, parameter name and inner failure separately. Handlers elsewhere depend on this
 * hierarchy for their order.
 */
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant {
namespace {

TEST(Exception, kinds_are_caught_by_their_base)
{
    EXPECT_THROW(throw ArgumentNullException("wert"), ArgumentException);
    EXPECT_THROW(throw ArgumentOutOfRangeException("index"), ArgumentException);
    EXPECT_THROW(throw ObjectDisposedException("PstDatei"), InvalidOperationException);
    EXPECT_THROW(throw FileNotFoundException("weg"), IOException);
    EXPECT_THROW(throw DirectoryNotFoundException("weg"), IOException);
    EXPECT_THROW(throw TimeoutException("zu spät"), Exception);
}

TEST(Exception, keeps_param_name_beside_message_and_inner_failure)
{
    try {
        try {
            throw InvalidDataException("innen");
        } catch (const Exception&) {
            // std::current_exception has to be called inside the handler; outside of one it yields
            // a null pointer.
            throw ArgumentException("Der Name ist leer.", "name", std::current_exception());
        }
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Der Name ist leer.");
        EXPECT_EQ(e.ParamName(), "name");
        ASSERT_TRUE(e.InnerException());
        // Rethrowing shows that the inner failure kept its own type, though it was caught as
        // Exception.
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), InvalidDataException);
    }
}

}
}
