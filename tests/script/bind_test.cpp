// The calling convention of generated adapters, pinned on a table of test classes.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "script/bind/bind_runtime.h"
#include "script/script_dbg_hooker.h"
#include "script/scriptenv.h"
#include "tests/script/bind_test_classes.h"

// These tests run short Lua chunks against bindings of test classes and compare the result or the
// error text, then look at the C++ object to see what reached it. The fixture makes a script
// environment, opens the binding table in it and publishes its own object as the global o. Opening
// has to come before pushing, since an object of a class the state does not know arrives as nil.
// Run brings a result or an error into one string, so a test can compare either directly. The
// tests without the fixture cover opening itself, in a bare Lua state and in new environments.
int tolua_orv_test_all_open(lua_State* L);
int luaopen_orv_test_all(lua_State* L);

namespace {

// Each test gets a new environment, so globals and values stored in boxes do not carry over. The
// object belongs to the fixture and outlives the environment, which TearDown releases first.
class BindTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = SCreateScriptEnv("World1", 1);
        ASSERT_NE(env, nullptr);
        L = env->GetState();
        int top = lua_gettop(L);
        ASSERT_EQ(tolua_orv_test_all_open(L), 1);
        // Opening must leave the stack level as it was, although it returns 1.
        ASSERT_EQ(lua_gettop(L), top);
        // The push leaves one value, which lua_setglobal takes off again.
        SScriptPushObject(L, &obj, "STestObj");
        lua_setglobal(L, "o");
    }
    void TearDown() override { env->Release(); }

    // Runs a chunk and returns its one result as text; an error comes back as "ERR " and its message.
    std::string Run(const std::string& chunk) {
        // The level is restored at the end, which clears a result, an error or the extra tostring
        // value alike.
        int top = lua_gettop(L);
        std::string out;
        // A failed load and a failed call both leave their message on top, so one branch serves
        // both. Asking for one result makes a chunk that returns nothing yield nil.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            // Errors raised in a Lua line carry its position; the text after it is what the tests pin.
            std::string msg = lua_tostring(L, -1);
            // The prefix looks like [string "chunk"]:1: and the search for a colon and a space
            // starts at its closing quote, so colons inside the chunk text do not cut the message
            // early.
            if (msg.compare(0, 9, "[string \"") == 0) {
                size_t pos = msg.find("\"]:");
                if (pos != std::string::npos) pos = msg.find(": ", pos);
                if (pos != std::string::npos) msg = msg.substr(pos + 2);
            }
            out = "ERR " + msg;
        } else if (lua_isnil(L, -1)) {
            out = "nil";
        } else {
            // Lua's own tostring also handles booleans and boxes, for which lua_tostring would
            // return null.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, -2);
            lua_call(L, 1, 1);
            out = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return out;
    }

    IScriptEnv* env = nullptr;
    lua_State* L = nullptr;
    STestObj obj;
};

}  // namespace

// With a colon call the object is argument #1, so the first value a script writes is #2. '[no
// object]' stands for an absent argument, both when one is missing and when none should follow.
TEST_F(BindTest, ArgumentErrorsNameThePositionAndTheExpectedType) {
    struct {
        const char* call;
        const char* error;
    } cases[] = {
        // Dot instead of colon: argument #1 is the number, not the box.
        {"o.Add(1, 2)", "ERR error in function 'Add'.\n     argument #1 is 'number'; 'STestObj' expected.\n"},
        {"o.GetExp()", "ERR error in function 'GetExp'.\n     argument #1 is '[no object]'; 'STestObj' expected.\n"},
        // One too many.
        {"o:Add(1, 2, 3)", "ERR error in function 'Add'.\n     argument #4 is 'number'; '[no object]' expected.\n"},
        {"o:Add()", "ERR error in function 'Add'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"o:Add('x')", "ERR error in function 'Add'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"o:Add(nil)", "ERR error in function 'Add'.\n     argument #2 is 'nil'; 'number' expected.\n"},
        {"o:IsObj(5)", "ERR error in function 'IsObj'.\n     argument #2 is 'number'; 'STestObj' expected.\n"},
        {"o:Echo({})", "ERR error in function 'Echo'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"TestSum()", "ERR error in function 'TestSum'.\n     argument #1 is '[no object]'; 'number' expected.\n"},
        {"TestSum(1, 2, 3, o)", "ERR error in function 'TestSum'.\n     argument #4 is 'STestObj'; '[no object]' expected.\n"},
        // A read-only method names the read-only type.
        {"o.GetConst(1)", "ERR error in function 'GetConst'.\n     argument #1 is 'number'; 'const STestObj' expected.\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(std::string("return ") + c.call), c.error) << c.call;
    // The checks run before the C++ method is called, so a refused call leaves no trace on the
    // object.
    EXPECT_EQ(obj.calls, 0);
}

// A nil self passes the type check and is caught later. The second case has both a nil self and an
// extra argument, and reports the argument, which shows the order.
TEST_F(BindTest, NilSelfIsRefusedAfterTheChecks) {
    EXPECT_EQ(Run("return STestObj.Add(nil, 1)"), "ERR invalid 'self' in function 'Add'");
    EXPECT_EQ(Run("return STestObj.Touch(nil, 1)"),
              "ERR error in function 'Touch'.\n     argument #2 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(obj.calls, 0);
}

TEST_F(BindTest, NumbersAndStringsConvertBothWays) {
    EXPECT_EQ(Run("return o:Add('40', ' 2')"), "42");
    // 7 + 5 = 12.
    EXPECT_EQ(Run("return o:Add(7)"), "12");  // default 5
    // 1 + 0 + 7 = 8.
    EXPECT_EQ(Run("return TestSum(1)"), "8");  // defaults 0 and 7
    EXPECT_EQ(Run("return TestSum(1, 2, 3)"), "6");
    EXPECT_EQ(Run("return o:Echo(12.5)"), "12.5");
    EXPECT_EQ(Run("return type(o:Echo(3))"), "string");
    EXPECT_EQ(Run("return o:Echo(nil)"), "nil");

    // Results of these calls are dropped, so a call that failed would show as an old value in the
    // field checked next.
    Run("o:TakeI(-2.9)");
    EXPECT_EQ(obj.lastI, -2);  // truncation toward zero
    Run("o:TakeI(4294967295)");
    EXPECT_EQ(obj.lastI, -1);  // wraps to the 32-bit width
    Run("o:TakeU(-1)");
    EXPECT_EQ(obj.lastU, 0xFFFFFFFFu);
    // A numeric string follows Lua's rules, hexadecimal included.
    Run("o:TakeU('0x10')");
    EXPECT_EQ(obj.lastU, 16u);
    // The largest signed 64-bit value has its low 32 bits all set, hence the result.
    Run("o:TakeU(1e300)");
    EXPECT_EQ(obj.lastU, 0xFFFFFFFFu);  // saturates at 64 bits, then wraps
    Run("o:TakeF(0.25)");
    // 0.25 is exact in binary, so plain equality holds.
    EXPECT_EQ(obj.lastF, 0.25f);

    Run("o:TakeText('abc')");
    EXPECT_FALSE(obj.textNull);
    // Compared through a copy, because a string pointer from Lua is only good while Lua still
    // holds the string.
    EXPECT_EQ(obj.textCopy, "abc");
    Run("o:TakeText()");
    EXPECT_TRUE(obj.textNull);
    Run("o:TakeText(1)");
    EXPECT_EQ(obj.textCopy, "1");
    Run("o:TakeText(nil)");
    EXPECT_TRUE(obj.textNull);
    // A std::string parameter tells the two cases apart: an omitted argument takes the default, an
    // explicit nil gives an empty string.
    Run("o:TakeStd()");
    EXPECT_EQ(obj.lastStd, "dflt");
    Run("o:TakeStd(nil)");
    EXPECT_EQ(obj.lastStd, "");
    Run("o:TakeStd(5)");
    EXPECT_EQ(obj.lastStd, "5");
}

TEST_F(BindTest, ResultsKeepTheirWidthAndObjectsComeBackAsBoxesOrNil) {
    // The value needs more than 32 bits, so a result narrowed on the way to Lua would show.
    obj.exp = 5000000000LL;
    EXPECT_EQ(Run("return string.format('%.0f', o:GetExp())"), "5000000000");
    EXPECT_EQ(Run("return string.format('%.0f', o:AllOnes())"), "4294967295");
    EXPECT_EQ(Run("return string.format('%.0f', o:AsUnsigned(-1))"), "4294967295");
    EXPECT_EQ(Run("return o:Find(2)"), "nil");
    EXPECT_EQ(Run("return rawequal(o:Find(1), o)"), "true");  // same address, same box
    EXPECT_EQ(Run("return tolua.type(o:Find(1))"), "STestObj");
    EXPECT_EQ(Run("return o:IsObj(o)"), "1");
    // An explicit nil and an omitted object both pass the check here and match no object.
    EXPECT_EQ(Run("return o:IsObj(nil)"), "0");
    EXPECT_EQ(Run("return o:IsObj()"), "0");
    EXPECT_EQ(Run("return o:GetConst()"), "17");
    // Counting results tells a call that returns nothing from one that returns nil, which Run
    // would show alike.
    EXPECT_EQ(Run("return select('#', o:Touch())"), "0");
}

// The adapter adds 213 itself. The 1 is a default for a second value a script may pass, since the
// refusal below names #4 and not #3.
TEST_F(BindTest, FixedTrailingValuesAndExpressions) {
    Run("o:Create(4)");
    EXPECT_EQ(obj.fixed[0], 4);
    EXPECT_EQ(obj.fixed[1], 1);
    EXPECT_EQ(obj.fixed[2], 213);
    EXPECT_EQ(Run("return o:Create(1, 2, 3)"),
              "ERR error in function 'Create'.\n     argument #4 is 'number'; '[no object]' expected.\n");

    struct {
        const char* arg;
        u32 on;
    } inv[] = {{"1", 0}, {"0", 1}, {"0.5", 1}, {"-3", 0}};
    // The number is cut to an integer before it is inverted, so 0.5 becomes 0 and switches the
    // flag on, while -3 is nonzero and switches it off.
    for (const auto& c : inv) {
        Run(std::string("o:SetAbleAttacked(") + c.arg + ")");
        EXPECT_EQ(obj.flagMask, 8192u);
        EXPECT_EQ(obj.flagOn, c.on) << c.arg;
    }
}

TEST_F(BindTest, OverloadsTryTheLastRegistrationFirst) {
    EXPECT_EQ(Run("return o:Over('a', 'b')"), "2");
    EXPECT_EQ(Run("return o:Over(3, 4)"), "2");  // numbers pass as strings
    EXPECT_EQ(Run("return o:Over(3)"), "1");     // the later fails its checks and hands over
    // When both overloads fail, the message is the one of the first registered, which wanted a
    // number.
    EXPECT_EQ(Run("return o:Over()"), "ERR error in function 'Over'.\n     argument #2 is '[no object]'; 'number' expected.\n");
    EXPECT_EQ(Run("return string.format('%.0f', o:Hist())"), "4294967295");
}

TEST_F(BindTest, FieldsReadWriteAndRefuse) {
    EXPECT_EQ(Run("return o.Lv"), "3");
    EXPECT_EQ(Run("o.Lv = '12' return o.Lv"), "12");
    EXPECT_EQ(obj.Lv, 12);
    // The field is unsigned, so -1 reads back as 4294967295.
    EXPECT_EQ(Run("o.WaitTime = -1 return string.format('%.0f', o.WaitTime)"), "4294967295");
    EXPECT_EQ(Run("o.Lv = 'abc'"), "ERR invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
    // The refused assignment left the earlier 12 in place.
    EXPECT_EQ(obj.Lv, 12);
    EXPECT_EQ(Run("return o.Name"), "box");
    Run("o.Name = 'other'");
    EXPECT_STREQ(obj.Name, "box");  // no setter: the record is never changed
    // The getter is called directly here, because indexing through o would always supply a self.
    EXPECT_EQ(Run("return STestObj['.get'].Lv(nil)"), "ERR invalid 'self' in accessing variable 'Lv'");
}

TEST_F(BindTest, BoxLookupsKeepPeersBasesAndFields) {
    // Values a script stores in a box live in its peer table and shadow the class, as in tolua++.
    EXPECT_EQ(Run("o.note = 'x' return o.note .. o:Add(1, 1)"), "x2");
    // The override belongs to the box o alone; the box d made below still finds the class method.
    EXPECT_EQ(Run("o.Add = function() return 'peer' end return o:Add(1, 1)"), "peer");
    EXPECT_EQ(Run("return o.Missing"), "nil");
    EXPECT_EQ(Run("return o.Lv"), "3");

    STestDerived d;
    SScriptPushObject(L, &d, "STestDerived");
    lua_setglobal(L, "d");
    // Own gives 99, so 99 + 3 + 3 = 105. Add and Lv are found through the base class.
    EXPECT_EQ(Run("return d:Own() + d:Add(1, 2) + d.Lv"), "105");
    EXPECT_EQ(Run("return o:IsObj(d)"), "1");  // a derived box passes for its base
    // The reverse is refused: a base box does not pass for the derived class.
    EXPECT_EQ(Run("return STestDerived.Own(o)"),
              "ERR error in function 'Own'.\n     argument #1 is 'STestObj'; 'STestDerived' expected.\n");
    EXPECT_EQ(Run("return STestObj.GetConst(d)"), "17");
    // Opening the table again keeps every lookup working.
    ASSERT_EQ(tolua_orv_test_all_open(L), 1);
    EXPECT_EQ(Run("return d:Own() + d:Add(1, 2)"), "102");
}

TEST_F(BindTest, ATableWithTheClassMetatableIsNoBox) {
    // The slot must be taken first, since TestPoolSlot gives nil for a free one.
    STestPool::Take(0);
    // A table naming a box of another class as its instance is refused like that box.
    EXPECT_EQ(Run("local t = setmetatable({['.c_instance'] = TestPoolSlot(0)}, STestObj) return STestObj.Touch(t)"),
              "ERR error in function 'Touch'.\n     argument #1 is 'STestPoolObj'; 'STestObj' expected.\n");
    // Without an instance entry the metatable alone does not help, and the value is reported as a
    // plain table.
    EXPECT_EQ(Run("return STestObj.Touch(setmetatable({}, STestObj))"),
              "ERR error in function 'Touch'.\n     argument #1 is 'table'; 'STestObj' expected.\n");
    EXPECT_EQ(obj.calls, 0);
    // tolua++'s table instance: a table naming a box of the class stands for that box.
    EXPECT_EQ(Run("STestObj.Touch(setmetatable({['.c_instance'] = o}, STestObj)) return 1"), "1");
    // The count of 1 shows that the call reached the object behind o.
    EXPECT_EQ(obj.calls, 1);
    // The pool is shared by the tests, so the slot is given back.
    STestPool::Free(0);
}

TEST_F(BindTest, PoolBoxesGoStaleWhenTheirSlotIsReleasedOrReused) {
    STestPoolObj* p = STestPool::Take(2);
    ASSERT_EQ(Run("p = TestPoolSlot(2) return p:Hit()"), "1");
    EXPECT_EQ(Run("return rawequal(p, TestPoolSlot(2))"), "true");
    EXPECT_EQ(Run("return TestPoolHits(p)"), "1");

    STestPool::Free(2);
    EXPECT_EQ(Run("return p:Hit()"), "ERR released object as 'self' in function 'Hit'");
    EXPECT_EQ(Run("return TestPoolSlot(2)"), "nil");

    // The slot holds a new object: the old box stays stale, a new push gives a new box.
    STestPool::Take(2);
    EXPECT_EQ(Run("return p:Hit()"), "ERR released object as 'self' in function 'Hit'");
    // The check covers boxes passed as arguments too, and the message then names the position
    // instead of self.
    EXPECT_EQ(Run("return TestPoolHits(p)"), "ERR released object as argument #1 in function 'TestPoolHits'");
    EXPECT_EQ(Run("q = TestPoolSlot(2) return rawequal(p, q)"), "false");
    EXPECT_EQ(Run("return q:Hit()"), "1");
    // The C++ pointer leads to the same slot, which now holds the new object. Its single hit came
    // through q, so the refused calls on the stale box did not count.
    EXPECT_EQ(p->hits, 1);

    // The server's own pushes by class name give checked boxes too.
    SScriptPushObject(L, p, "STestPoolObj");
    lua_setglobal(L, "r");
    EXPECT_EQ(Run("return rawequal(q, r)"), "true");
    // After the release the same address is pushed again and arrives as nil. That nil still takes
    // a stack place, hence the pop.
    STestPool::Free(2);
    SScriptPushObject(L, p, "STestPoolObj");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(Run("return r:Hit()"), "ERR released object as 'self' in function 'Hit'");

    // A plain box of a pool class (tolua.cast) cannot be checked and is refused.
    STestPool::Take(1);
    EXPECT_EQ(Run("return tolua.cast(o, 'STestPoolObj'):Hit()"), "ERR released object as 'self' in function 'Hit'");
}

TEST(BindOpen, IntoABareStateAndAgainLeavesTheStackAsFound) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A marker below whatever opening pushes: a level of 1 afterwards means nothing was left over.
    lua_pushinteger(L, 99);
    ASSERT_EQ(tolua_orv_test_all_open(L), 1);
    ASSERT_EQ(luaopen_orv_test_all(L), 1);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(luaL_dostring(L, "assert(TestSum(1) == 8 and STestObj.Add and tolua.type)"), 0);
    lua_close(L);
}

TEST(BindOpen, AnObjectOfAClassTheStateDoesNotKnowArrivesAsNil) {
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    ASSERT_NE(env, nullptr);
    STestObj obj;
    // No table opened: not even the test classes are user types of this state.
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{&obj, "STestObj"}), 1u);
    ASSERT_EQ(env->SetGlobal("X"), 1u);
    EXPECT_EQ(env->DoString("assert(X == nil)"), 1u);
    ASSERT_EQ(tolua_orv_test_all_open(env->GetState()), 1);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{&obj, "SNoSuchClass"}), 1u);
    ASSERT_EQ(env->SetGlobal("Y"), 1u);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{&obj, "STestObj"}), 1u);
    ASSERT_EQ(env->SetGlobal("Z"), 1u);
    // Once the table is open, a known class arrives as a typed box, while an unknown name still
    // gives nil.
    EXPECT_EQ(env->DoString("assert(Y == nil and tolua.type(Z) == 'STestObj')"), 1u);
    env->Release();
}

TEST(BindOpen, KeepsTheEnvironmentLibrary) {
    IScriptEnv* env = SCreateScriptEnv("Center", 1);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(tolua_orv_test_all_open(env->GetState()), 1);
    // These names come from the environment itself, and opening the table must add to them without
    // replacing them.
    EXPECT_EQ(env->DoString("assert(SScriptDbgHooker.AddBreakPoint and Orvane.Debug.DumpExp and Orvane.Require)"), 1u);
    env->Release();
}

namespace {
// Stands in for a debugger and keeps the arguments it is given. The file name is copied, as the
// pointer belongs to the caller.
struct SRecordingHooker : SScriptDbgHooker {
    std::string file;
    i32 line = 0;
    void AddBreakPoint(const char* f, i32 l) override {
        file = f;
        line = l;
    }
};
}  // namespace

TEST(BindEnvLib, DebuggerClassesUseTheSameConvention) {
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    ASSERT_NE(env, nullptr);
    SRecordingHooker hooker;
    // The cast makes the stored address that of the class named beside it, which can differ from
    // the address of a derived object.
    SSCRIPTOBJARG arg{static_cast<SScriptDbgHooker*>(&hooker), "SScriptDbgHooker"};
    env->PushVal(arg);
    ASSERT_EQ(env->SetGlobal("H"), 1u);
    EXPECT_EQ(env->DoString("H:AddBreakPoint('a.lua', '12')"), 1u);
    EXPECT_EQ(hooker.file, "a.lua");
    EXPECT_EQ(hooker.line, 12);
    // Three refusals caught in Lua: a missing line number, one argument too many, and a call
    // without self.
    EXPECT_EQ(env->DoString("assert(not pcall(H.AddBreakPoint, H, 'a.lua'))"
                            "assert(not pcall(H.Go, H, 1))"
                            "local ok, e = pcall(H.Go) assert(string.find(e, \"'SScriptDbgHooker' expected\", 1, true))"),
              1u);
    env->Release();
}
