// The packed value form is a wire format: these tests pin its bytes and the refusal of bad input.
#include "script/script_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/scriptenv.h"

namespace {

// Checks the packed form of script values from both ends: Lua expressions are packed and compared
// with literal bytes, and handwritten bytes are fed back through the environment's PushVal. The
// fixture gives each test a fresh script environment and releases it afterwards, so globals and
// stack contents do not carry over. Pack is the usual way in, while tests about buffer space or
// stack ranges drive SScriptValPacker themselves. The call test uses the same environment to run
// Lua functions found by name or path.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = SCreateScriptEnv("Test", 1);
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override { env->Release(); }

    // Packs the values of a Lua expression list, e.g. "3, 'abc'"; empty on failure.
    std::vector<u8> Pack(const std::string& exprs, u32* ok = nullptr) {
        // The height before the chunk runs is the baseline: "3, 'abc'" leaves two results, so n is
        // 2 and they sit at top + 1 and top + 2.
        i32 top = env->GetTopIdx();
        std::string code = "return " + exprs;
        lua_State* L = env->GetState();
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0) << code;
        // This call is unprotected, so an expression given to Pack must not raise a Lua error.
        lua_call(L, 0, LUA_MULTRET);
        i32 n = env->GetTopIdx() - top;
        u8 buf[512];
        SScriptValPacker p(buf, sizeof(buf));
        u32 r = p.PushStackVal(env, top + 1, n);
        if (ok) *ok = r;
        // Packing only reads the values, so they must all still be on the stack until the next
        // line drops them.
        EXPECT_EQ(env->GetTopIdx(), top + n);
        env->SetTopIdx(top);
        return std::vector<u8>(buf, buf + p.GetPackedSize());
    }

    IScriptEnv* env = nullptr;
};

}  // namespace

TEST_F(PackTest, NumbersChooseTheirTag) {
    // Positive whole numbers up to 4294967295 take 'u', zero and negatives down to -2147483648
    // take 'i', and the rest become floats. 1.00005 still counts as whole while 1.99995 does not,
    // so the tolerance lies just above an integer, not below it.
    struct Case {
        const char* expr;
        char tag;
    } cases[] = {
        {"3", 'u'}, {"0", 'i'}, {"-3", 'i'}, {"2.5", 'f'}, {"1.00005", 'u'}, {"1.99995", 'f'},
        {"4294967296", 'f'}, {"4294967295", 'u'}, {"-2147483648", 'i'}, {"-2147483649", 'f'}, {"0/0", 'f'},
    };
    for (const Case& c : cases) {
        std::vector<u8> b = Pack(c.expr);
        // A number is one tag byte and four payload bytes. The check is fatal because b[0] below
        // needs a non-empty result.
        ASSERT_EQ(b.size(), 5u) << c.expr;
        EXPECT_EQ(b[0], static_cast<u8>(c.tag)) << c.expr;
    }
    // The payload is little-endian: 3 is 03 00 00 00, and -3 is 0xFFFFFFFD, stored as FD FF FF FF.
    EXPECT_EQ(Pack("3"), (std::vector<u8>{0x75, 3, 0, 0, 0}));
    EXPECT_EQ(Pack("-3"), (std::vector<u8>{0x69, 0xFD, 0xFF, 0xFF, 0xFF}));
}

TEST_F(PackTest, StringsTablesAndNil) {
    EXPECT_EQ(Pack("{}"), (std::vector<u8>{'t', 'n'}));
    // A string is its tag, a two-byte length that leaves out the closing zero, the characters and
    // that zero. Key and value follow each other, and 'n' closes the table.
    EXPECT_EQ(Pack("{abc = 1}"), (std::vector<u8>{'t', 's', 3, 0, 'a', 'b', 'c', 0, 'u', 1, 0, 0, 0, 'n'}));
    // Lua sees a three-byte string here, but packing stops at the embedded zero, so the length is
    // 1.
    EXPECT_EQ(Pack("nil, 'a\\0b'"), (std::vector<u8>{'n', 's', 1, 0, 'a', 0}));
    u32 ok = 1;
    Pack("true", &ok);
    EXPECT_EQ(ok, 0u);
    // A boolean has no packed form, and one nested two tables down fails the whole call.
    Pack("{x = {y = false}}", &ok);
    EXPECT_EQ(ok, 0u);
}

TEST_F(PackTest, SpaceIsCheckedBeforeWriting) {
    // Four bytes are one short of a number, and "abcd" would need 1 + 2 + 4 + 1 = 8. Each refusal
    // must leave the size at 0, so that the one-byte push after them still fits.
    u8 buf[4];
    SScriptValPacker p(buf, sizeof(buf));
    EXPECT_EQ(p.PushVal(static_cast<i32>(1)), 0u);
    EXPECT_EQ(p.PushVal(static_cast<u32>(1)), 0u);
    EXPECT_EQ(p.PushVal(1.0f), 0u);
    EXPECT_EQ(p.PushVal("abcd"), 0u);
    EXPECT_EQ(p.GetPackedSize(), 0);
    EXPECT_EQ(p.PushVal(), 1u);
    EXPECT_EQ(p.GetPackedSize(), 1);
    // The packer already has a buffer from its constructor, and a further Create is refused.
    EXPECT_EQ(p.Create(buf, 4), 0u);
}

TEST_F(PackTest, RoundTripOfANestedTable) {
    std::vector<u8> b = Pack("{1, 'two', {three = 3.5, [4] = -4}}, 'tail'");
    ASSERT_FALSE(b.empty());
    i32 top = env->GetTopIdx();
    SSCRIPTPAKARG arg{reinterpret_cast<char*>(b.data()), static_cast<i32>(b.size())};
    ASSERT_EQ(env->PushVal(arg), 1u);
    ASSERT_EQ(env->GetTopIdx(), top + 2);
    // SetGlobal takes the value on top, so the names are given in reverse order: 'tail' first,
    // then the table beneath it.
    ASSERT_EQ(env->SetGlobal("tail"), 1u);
    ASSERT_EQ(env->SetGlobal("t"), 1u);
    EXPECT_EQ(env->DoString("assert(t[1] == 1 and t[2] == 'two' and t[3].three == 3.5 and t[3][4] == -4 "
                            "and tail == 'tail')"),
              1u);
}

TEST_F(PackTest, BadInputIsRefused) {
    // The lengths are chosen to miss narrowly or widely: the short number has three of its four
    // payload bytes, and FF FF announces 65535 characters where two bytes remain. The float
    // 0x7FC00000 is a NaN, which Lua does not accept as a table key.
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"unknown tag inside the range", {'g'}},
        {"tag outside the range", {'a'}},
        {"short number", {'u', 1, 0, 0}},
        {"string without its zero", {'s', 3, 0, 'a', 'b', 'c'}},
        {"string length past the end", {'s', 0xFF, 0xFF, 'a', 0}},
        {"table without end", {'t', 's', 1, 0, 'k', 0, 'u', 1, 0, 0, 0}},
        {"NaN key", {'t', 'f', 0, 0, 0xC0, 0x7F, 'u', 1, 0, 0, 0, 'n'}},
    };
    for (Case& c : cases) {
        i32 top = env->GetTopIdx();
        SSCRIPTPAKARG arg{reinterpret_cast<char*>(c.bytes.data()), static_cast<i32>(c.bytes.size())};
        EXPECT_EQ(env->PushVal(arg), 0u) << c.what;
        // A refused input may have pushed some values before the bad byte, so the height is reset
        // for the next case.
        env->SetTopIdx(top);
    }
    SSCRIPTPAKARG none{nullptr, 4};
    EXPECT_EQ(env->PushVal(none), 0u);
}

TEST_F(PackTest, NestingIsCappedOnBothSides) {
    std::vector<u8> deep;
    // Each level opens a table and gives the key 1, whose value is the next level. With two levels
    // the bytes read t u1 t u1 u1 n n.
    for (int i = 0; i < SScriptValPacker::kMaxTableDepth; ++i) deep.insert(deep.end(), {'t', 'u', 1, 0, 0, 0});
    deep.push_back('u'), deep.insert(deep.end(), {1, 0, 0, 0});
    for (int i = 0; i < SScriptValPacker::kMaxTableDepth; ++i) deep.push_back('n');
    std::vector<u8> ok = deep;
    i32 top = env->GetTopIdx();
    SSCRIPTPAKARG arg{reinterpret_cast<char*>(ok.data()), static_cast<i32>(ok.size())};
    EXPECT_EQ(env->PushVal(arg), 1u);
    env->SetTopIdx(top);

    std::vector<u8> tooDeep = {'t', 'u', 1, 0, 0, 0};
    // One more table around the deepest accepted input takes it to kMaxTableDepth + 1.
    tooDeep.insert(tooDeep.end(), deep.begin(), deep.end());
    tooDeep.push_back('n');
    SSCRIPTPAKARG arg2{reinterpret_cast<char*>(tooDeep.data()), static_cast<i32>(tooDeep.size())};
    EXPECT_EQ(env->PushVal(arg2), 0u);
    env->SetTopIdx(top);

    u32 packed = 1;
    // A table that contains itself has no end, so only the depth cap stops the packer.
    Pack("(function() local t = {} t[1] = t return t end)()", &packed);
    EXPECT_EQ(packed, 0u);
}

TEST_F(PackTest, CallsByNameAndPath) {
    ASSERT_EQ(env->DoString("Mgr = {n = 10}\n"
                            "function Mgr:Add(a, b) return self.n + a + b, 'x', 3 end\n"
                            "Lib = {Sub = {}}\n"
                            "function Lib.Sub.Neg(a) return -a end\n"),
              1u);
    i32 top = env->GetTopIdx();
    {
        // The name sits in a writable array so that the check after the call can show the ':' was
        // not overwritten while the name was split.
        char name[] = "Mgr:Add";
        SScriptCallHelper call(env, name, 1);
        ASSERT_TRUE(call.IsReady());
        // Arguments go on after the helper is built and before DoCall. Only a and b are pushed, as
        // the helper supplies self: 10 + 1 + 2 gives 13.
        env->PushVal(static_cast<i32>(1));
        env->PushVal(static_cast<i32>(2));
        ASSERT_EQ(call.DoCall(), 1u);
        EXPECT_STREQ(name, "Mgr:Add");
        ASSERT_EQ(call.GetResultNum(), 3);
        i32 v = 0;
        env->ToVal(call.ResultIdx2StackIdx(0), v);
        EXPECT_EQ(v, 13);
        // Result indexes start at 0, so 3 is one past the last of three results and maps to 0,
        // which is no valid stack index.
        EXPECT_EQ(call.ResultIdx2StackIdx(3), 0);
    }
    {
        SScriptCallHelper call(env, SSDataPath("Lib", "Sub", "Neg"), 0);
        env->PushVal(static_cast<i32>(5));
        ASSERT_EQ(call.DoCall(), 1u);
        i32 v = 0;
        env->ToVal(call.ResultIdx2StackIdx(0), v);
        EXPECT_EQ(v, -5);
    }
    {
        // A path that leads nowhere is reported through the return values, without a Lua error,
        // and DoCall may still be called.
        SScriptCallHelper call(env, "Missing.Fn", 0);
        EXPECT_FALSE(call.IsReady());
        EXPECT_EQ(call.DoCall(), 0u);
        EXPECT_EQ(call.GetResultNum(), 0);
    }
    // Every helper has gone out of scope by now, and the stack must be back at its height from
    // before the first call.
    EXPECT_EQ(env->GetTopIdx(), top);
}

TEST_F(PackTest, RunsReachingBelowTheStackAreRefused) {
    env->SetTopIdx(0);
    env->PushVal(static_cast<i32>(1));
    u8 buf[64];
    SScriptValPacker p(buf, sizeof(buf));
    EXPECT_EQ(p.PushStackVal(env, -1, 1), 1u);
    EXPECT_EQ(p.GetPackedSize(), 5);
    // A run ending at the top but starting below the bottom of the stack names no values.
    EXPECT_EQ(p.PushStackVal(env, -40, 40), 0u);
    // Start plus count overflows a signed 32-bit integer here, while in the next line the sum is
    // -1, so neither range can be judged by a plain addition alone.
    EXPECT_EQ(p.PushStackVal(env, 2, 0x7FFFFFFF), 0u);
    EXPECT_EQ(p.PushStackVal(env, INT32_MIN, 0x7FFFFFFF), 0u);
    EXPECT_EQ(p.GetPackedSize(), 5);
    EXPECT_EQ(env->GetTopIdx(), 1);
}
