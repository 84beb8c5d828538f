#include "db/db_mysql.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The source comes first and the destination second: swapping them would hex-encode the output buffer.
TEST(MySQLConnection, HexStringReadsFromAndWritesTo) {
    SMySQLConnection c;
    const char from[] = {'A', '\0', static_cast<char>(0xFF), '\''};
    char to[2 * sizeof(from) + 1];
    EXPECT_EQ(c.HexString(from, to, sizeof(from)), 2 * sizeof(from));
    EXPECT_EQ(std::string(to), "4100FF27");
    EXPECT_EQ(c.HexString(from, nullptr, sizeof(from)), 0u);
    EXPECT_EQ(c.HexString(nullptr, to, 1), 0u);
}

}  // namespace
