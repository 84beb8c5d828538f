// A quoted text read back by Lua is the same bytes, whatever quotes, backslashes or control bytes it holds.
#include "script/script_quote.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

std::string ReadBack(const std::string& literal) {
    lua_State* L = luaL_newstate();
    std::string chunk = "return " + literal;
    std::string back = "<no string>";
    if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        back.assign(s, n);
    }
    lua_close(L);
    return back;
}

TEST(ScriptQuote, EveryTextReadsBackAsItsOwnBytes) {
    const std::string texts[] = {
        "a\"b\\c",
        "\"); os.exit(1) --",
        std::string("line\r\nnext\x01\x7f" "9", 13),
        std::string("zero\0" "12", 7),
        "\x95\x5c\x83\x5c",  // double-byte characters whose trail byte is a backslash
        "",
    };
    for (const std::string& t : texts) {
        std::string lit;
        SScriptQuote(lit, t.data(), t.size());
        EXPECT_EQ(lit.find('\n'), std::string::npos) << lit;
        EXPECT_EQ(ReadBack(lit), t) << lit;
    }
    std::string lit = "f(";
    SScriptQuote(lit, "a\"b\\c");
    EXPECT_EQ(lit, "f(\"a\\\"b\\\\c\"");
    lit.clear();
    SScriptQuote(lit, nullptr);
    EXPECT_EQ(lit, "\"\"");
}

}  // namespace
