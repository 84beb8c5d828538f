#include "script/scriptenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_dbg_hooker.h"
#include "script/script_dbg_svr.h"
#include "script/script_helper.h"
#include "tests/support/test_support.h"

namespace {

struct SPieces : IScriptPrinter {
    std::vector<std::string> pieces;
    void Print(const char* text) override { pieces.emplace_back(text); }
    std::string All() const {
        std::string s;
        for (auto& p : pieces) s += p;
        return s;
    }
};

class EnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = SCreateScriptEnv("World1", 1);
        ASSERT_NE(env, nullptr);
        env->ResetCurPrinter(&out);
    }
    void TearDown() override { env->Release(); }

    IScriptEnv* env = nullptr;
    SPieces out;
};

}  // namespace

TEST(EnvCreate, NullNameFailsAndOnlyTheSafeLibrariesAreOpen) {
    EXPECT_EQ(SCreateScriptEnv(nullptr, 1), nullptr);
    IScriptEnv* env = SCreateScriptEnv("Center", 1);
    ASSERT_NE(env, nullptr);
    EXPECT_STREQ(env->GetName(), "Center");
    EXPECT_GT(env->GetCurMemUsed(), 0u);
    EXPECT_EQ(env->DoString("assert(io == nil and os == nil and debug == nil and package == nil and module == nil)"
                            "assert(string and table and math and Orvane.Debug and tolua)"),
              1u);
    env->Release();
}

TEST_F(EnvTest, PrintSendsPiecesToThePrinter) {
    ASSERT_EQ(env->DoString("print(1, 'a')"), 1u);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"1", "\t", "a", "\n"}));
    out.pieces.clear();
    ASSERT_EQ(env->DoString("print()"), 1u);
    EXPECT_EQ(out.pieces, (std::vector<std::string>{"\n"}));
}

// A text's errors never quote the text: a GM command's text can carry a password.
TEST_F(EnvTest, ErrorsOfATextDoNotQuoteIt) {
    for (const char* text : {"GM:StorePwd('Ann', 'Secret99') +", "local p = 'Secret99' error('no such role')",
                             "GM:StorePwd('Ann', 'Secret99')"}) {
        out.pieces.clear();
        EXPECT_EQ(env->DoString(text), 0u) << text;
        ASSERT_FALSE(out.pieces.empty()) << text;
        EXPECT_EQ(out.All().find("Secret99"), std::string::npos) << out.All();
        EXPECT_NE(out.All().find("DoString:1:"), std::string::npos) << out.All();
    }
}

TEST_F(EnvTest, ErrorTextCarriesTheStackTrace) {
    ASSERT_EQ(env->DoString("function Boom() error('bad thing') end\nfunction Outer() Boom() end"), 1u);
    out.pieces.clear();
    EXPECT_EQ(env->DoString("Outer()"), 0u);
    ASSERT_EQ(out.pieces.size(), 1u);
    const std::string& t = out.pieces[0];
    EXPECT_EQ(t.rfind("[World1] Error:\n", 0), 0u) << t;
    EXPECT_NE(t.find("bad thing\nStackTrace:\n"), std::string::npos) << t;
    EXPECT_NE(t.find("[C] In function error\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" Line:1 In function Boom\n"), std::string::npos) << t;
    EXPECT_NE(t.find(" in main chunk\n"), std::string::npos) << t;

    out.pieces.clear();
    EXPECT_EQ(env->DoString("error({})"), 0u);
    EXPECT_EQ(out.All(), "UnkownError");

    out.pieces.clear();
    EXPECT_EQ(env->DoString("this is not lua"), 0u);
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_EQ(out.pieces[0].find("[World1]"), std::string::npos);
}

TEST_F(EnvTest, GlobalLock) {
    ASSERT_EQ(env->DoString("Existing = 1"), 1u);
    ASSERT_EQ(env->EnableGlobalDataModify(0), 1u);
    out.pieces.clear();
    EXPECT_EQ(env->DoString("NewOne = 1"), 0u);
    EXPECT_NE(out.All().find("Can't create global var..."), std::string::npos) << out.All();
    EXPECT_EQ(env->DoString("Existing = 2; assert(Existing == 2); Existing = nil"), 1u);
    ASSERT_EQ(env->EnableGlobalDataModify(1), 1u);
    EXPECT_EQ(env->DoString("NewOne = 1"), 1u);
}

TEST_F(EnvTest, FilesRunThroughTheHistory) {
    orvtest::TempDir dir;
    std::string good = dir.file("good.lua"), bad = dir.file("bad.lua");
    ASSERT_TRUE(orvtest::WriteFile(good, "Runs = (Runs or 0) + 1"));
    ASSERT_TRUE(orvtest::WriteFile(bad, "BadRuns = (BadRuns or 0) + 1 error('no')"));
    std::string code = "require('" + good + "') require('" + good + "') require('" + bad + "') require('" + bad +
                       "') assert(Runs == 1 and BadRuns == 2)";
    EXPECT_EQ(env->DoString(code.c_str()), 1u) << out.All();
    EXPECT_EQ(env->IsLoaded(good.c_str()), 1u);
    EXPECT_EQ(env->IsLoaded(bad.c_str()), 0u);
    EXPECT_EQ(env->DoFile(good.c_str()), 1u);
    EXPECT_EQ(env->DoString("assert(Runs == 2)"), 1u);
    EXPECT_EQ(env->DoFile(dir.file("missing.lua").c_str()), 0u);
    EXPECT_EQ(env->DoString(("assert(dofile('" + dir.file("missing.lua") + "') == nil)").c_str()), 1u);
    env->ClearLoadedHistry();
    EXPECT_EQ(env->IsLoaded(good.c_str()), 0u);

    // A coroutine gets the compiled chunk on its own stack.
    i32 top = env->GetTopIdx();
    EXPECT_EQ(env->DoString(("local co = coroutine.create(function() return loadfile('" + good + "') end)"
                             " local ok, f = coroutine.resume(co) assert(ok and type(f) == 'function')"
                             " f() assert(Runs == 3)")
                                .c_str()),
              1u)
        << out.All();
    EXPECT_EQ(env->GetTopIdx(), top);
}

// What hooks resolved stays good while the serial stands: every chunk loaded or run moves it, a plain call
// does not, and no two states share one.
TEST_F(EnvTest, TheLoadSerialMovesWithEveryChunk) {
    orvtest::TempDir dir;
    const std::string file = dir.file("def.lua");
    ASSERT_TRUE(orvtest::WriteFile(file, "function Def() return 1 end"));
    IScriptEnv* other = SCreateScriptEnv("World2", 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetLoadSerial(), env->GetLoadSerial());
    other->Release();
    u64 last = env->GetLoadSerial();
    EXPECT_NE(last, 0u);
    auto moved = [&] {
        const u64 now = env->GetLoadSerial();
        const bool m = now != last;
        last = now;
        return m;
    };
    EXPECT_TRUE(env->DoString("x = 1"));
    EXPECT_TRUE(moved());
    EXPECT_FALSE(env->DoString("error('no')"));
    EXPECT_TRUE(moved());
    EXPECT_TRUE(env->DoFile(file.c_str()));
    EXPECT_TRUE(moved());
    {
        SScriptCallHelper call(env, "Def", 0);
        EXPECT_TRUE(call.DoCall());
    }
    EXPECT_FALSE(moved());
    // A chunk loaded from a running script moves it on its own.
    EXPECT_TRUE(env->DoString(("F = loadfile('" + file + "')").c_str()));
    last = env->GetLoadSerial();
    {
        SScriptCallHelper call(env, "loadfile", 0);
        env->PushVal(file.c_str());
        EXPECT_TRUE(call.DoCall());
    }
    EXPECT_TRUE(moved());
}

TEST_F(EnvTest, PrecompiledChunksOnlyFromFiles) {
    EXPECT_EQ(env->DoString("\x1bLua"), 0u);
    EXPECT_EQ(env->DoString("local f, e = loadstring(string.char(27) .. 'Lua') assert(f == nil)"
                            "local n = 0 local g = load(function() n = n + 1 if n == 1 then return string.char(27) end end)"
                            "assert(g == nil) assert(loadstring('return 1')() == 1)"
                            // an empty piece ends the chunk, as with the library's own load
                            " local parts = {'return ', '2', ''} local k = 0"
                            " local h = load(function() k = k + 1 return parts[k] or (k < 10 and 'x' or nil) end) assert(h() == 2)"),
              1u)
        << out.All();
}

TEST_F(EnvTest, PathWalks) {
    ASSERT_EQ(env->DoString("A = {B = {C = 7}, N = 5}"), 1u);
    i32 top = env->GetTopIdx();
    struct Case {
        const char* path;
        u32 found;
        u32 flag;  // method flag after the walk, starting from 9
    } cases[] = {
        {"A.B:C", 1, 1}, {"A:B.C", 1, 0}, {"A", 1, 9}, {"A..B", 0, 0}, {"A.Missing.C", 0, 0}, {"A.N.X", 0, 0},
    };
    for (const Case& c : cases) {
        u32 flag = 9;
        EXPECT_EQ(env->GetGlobal(c.path, 0, &flag), c.found) << c.path;
        EXPECT_EQ(flag, c.flag) << c.path;
        env->SetTopIdx(top);
    }
    std::string longName(256, 'x');
    EXPECT_EQ(env->GetGlobal((longName + ".y").c_str(), 0, nullptr), 0u);
    env->SetTopIdx(top);

    // Each name pushes a value: a path of thousands of names must grow the stack, not write past it, and a
    // path beyond what the stack can hold fails.
    std::string deep = "_G";
    for (int i = 0; i < 3000; ++i) deep += "._G";
    EXPECT_EQ(env->GetGlobal((deep + ".A").c_str(), 1, nullptr), 1u);
    EXPECT_EQ(env->GetTopIdx(), top + 3002);
    env->SetTopIdx(top);
    for (int i = 0; i < 9000; ++i) deep += "._G";
    EXPECT_EQ(env->GetGlobal(deep.c_str(), 1, nullptr), 0u);
    env->SetTopIdx(top);
    ASSERT_EQ(env->DoString("local t = {} for i = 1, 2000 do t[i] = {i} end collectgarbage() assert(A.N == 5)"), 1u)
        << out.All();

    EXPECT_EQ(env->SetGlobal("A.B.D"), 0u);  // empty stack
    env->PushVal(static_cast<i32>(3));
    EXPECT_EQ(env->SetGlobal("A.B.D"), 1u);
    EXPECT_EQ(env->GetTopIdx(), top);
    env->PushVal(static_cast<i32>(3));
    EXPECT_EQ(env->SetGlobal("NoSuch.D"), 0u);
    EXPECT_EQ(env->GetTopIdx(), top);
    env->PushVal(static_cast<i32>(4));
    EXPECT_EQ(env->SetGlobal(SSDataPath("A", "B", "E")), 1u);
    env->PushVal(static_cast<i32>(4));
    EXPECT_EQ(env->SetGlobal(SSDataPath("A", "Nope", "E")), 0u);
    EXPECT_EQ(env->GetTopIdx(), top);
    EXPECT_EQ(env->DoString("assert(A.B.D == 3 and A.B.E == 4)"), 1u);
}

TEST_F(EnvTest, ValueReads) {
    ASSERT_EQ(env->DoString("V = {-1, 3.9, '12', 'x', 3e10}"), 1u);
    i32 top = env->GetTopIdx();
    env->GetGlobal("V", 0, nullptr);
    i32 t = env->GetTopIdx();
    auto at = [&](int i) {
        env->PushVal(static_cast<i32>(i));
        env->GetTableField(t);
    };
    u32 u = 0;
    i32 s = 0;
    at(1);
    EXPECT_EQ(env->ToVal(-1, u), 1u);
    EXPECT_EQ(u, 4294967295u);
    at(2);
    EXPECT_EQ(env->ToVal(-1, s), 1u);
    EXPECT_EQ(s, 3);
    at(3);
    EXPECT_EQ(env->ToVal(-1, s), 1u);
    EXPECT_EQ(s, 12);
    at(4);
    EXPECT_EQ(env->ToVal(-1, s), 0u);
    at(5);
    EXPECT_EQ(env->ToVal(-1, s), 1u);
    EXPECT_EQ(s, INT32_MIN);
    env->PushVal();
    const char* p = "unset";
    EXPECT_EQ(env->ToVal(-1, p), 0u);
    EXPECT_STREQ(p, "");
    std::string str = "unset";
    EXPECT_EQ(env->ToVal(-1, str), 1u);
    EXPECT_EQ(str, "");
    // A userdata too small to hold a pointer is no object.
    ASSERT_EQ(env->DoString("Proxy = newproxy()"), 1u);
    env->GetGlobal("Proxy", 0, nullptr);
    void* obj = &top;
    EXPECT_EQ(env->ToVal(-1, obj), 1u);
    EXPECT_EQ(obj, nullptr);
    SScriptDbgHooker hooker;
    env->PushVal(SSCRIPTOBJARG{static_cast<SScriptDbgHooker*>(&hooker), "SScriptDbgHooker"});
    EXPECT_EQ(env->ToVal(-1, obj), 1u);
    EXPECT_EQ(obj, static_cast<void*>(&hooker));
    env->SetTopIdx(top);
}

TEST_F(EnvTest, RegisteredFunctionsFindTheirEnvironment) {
    static IScriptEnv* seen = nullptr;
    static const SScriptReg funcs[] = {{"Who",
                                        [](lua_State* L) -> int {
                                            seen = SScriptStateToEnv(L);
                                            return 0;
                                        }},
                                       {nullptr, nullptr}};
    ASSERT_EQ(env->Register("Native", funcs), 1u);
    ASSERT_EQ(env->Register(nullptr, funcs), 1u);
    ASSERT_EQ(env->DoString("Native.Who() Who()"), 1u);
    EXPECT_EQ(seen, env);
}

TEST_F(EnvTest, DebugRegistration) {
    IScriptRemoteDbgSvr* svr = SCreateScriptRemoteDbgSvr();
    ASSERT_NE(svr, nullptr);
    EXPECT_EQ(env->IsDebugEnabled(), 0u);
    EXPECT_EQ(env->EnableDebug(svr), 1u);
    EXPECT_EQ(env->IsDebugEnabled(), 1u);
    EXPECT_EQ(static_cast<SScriptRemoteDbgSvr*>(svr)->GetDbgableCount(), 1u);
    EXPECT_EQ(env->EnableDebug(nullptr), 1u);
    EXPECT_EQ(static_cast<SScriptRemoteDbgSvr*>(svr)->GetDbgableCount(), 0u);
    svr->Release();
}

TEST_F(EnvTest, DumpAndEvaluationHelpers) {
    EXPECT_EQ(env->DoString("local t, s = Orvane.Debug.DumpExp({}) assert(t == 'table' and s == '{}')"
                            "t, s = Orvane.Debug.DumpExp({2}) assert(s == '{[1]=2}', s)"
                            "t, s = Orvane.Debug:ExpParseToDumpAtLayer('+') assert(t == 'Unkown' and s == 'Unkown')"),
              1u)
        << out.All();
}
