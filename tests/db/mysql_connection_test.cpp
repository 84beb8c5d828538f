/*
 * Checks two helpers without connecting to a server: the hex encoder of a connection object, and
 * the filter that replaces an account's name and password in a message with ***.
 */
#include "db/db_mysql.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The source comes first and the destination second: swapping them would hex-encode the output buffer.
TEST(MySQLConnection, HexStringReadsFromAndWritesTo) {
    SMySQLConnection c;
    // The zero byte and 0xFF catch an encoder that stops at a terminator or sign-extends a char.
    const char from[] = {'A', '\0', static_cast<char>(0xFF), '\''};
    char to[2 * sizeof(from) + 1];
    EXPECT_EQ(c.HexString(from, to, sizeof(from)), 2 * sizeof(from));
    EXPECT_EQ(std::string(to), "4100FF27");
    EXPECT_EQ(c.HexString(from, nullptr, sizeof(from)), 0u);
    EXPECT_EQ(c.HexString(nullptr, to, 1), 0u);
}

}  // namespace

namespace {

// Empty and null account parts hide nothing, and a null message gives an empty text. The user "*"
// shows that inserted stars are not replaced again.
TEST(HideCredentials, EveryAppearanceOfTheAccountIsHidden) {
    struct {
        const char* message;
        const char* user;
        const char* password;
        const char* shown;
    } cases[] = {
        {"Access denied for user 'orv'@'localhost' (using password: YES)", "orv", "s3cret",
         "Access denied for user '***'@'localhost' (using password: YES)"},
        {"s3cret and s3cret, orv", "orv", "s3cret", "*** and ***, ***"},
        {"Can't connect to server on '127.0.0.1' (111)", "", "", "Can't connect to server on '127.0.0.1' (111)"},
        {"user * is *", "*", nullptr, "user *** is ***"},
        {nullptr, "orv", "x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SHideCredentials(c.message, c.user, c.password), c.shown);
}

}  // namespace
