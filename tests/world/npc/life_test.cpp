// Life, mana, ministun lines, strength and weapon energy; damage intake; the hurt, catch, death and revive
// actions and the actor's death and revive hooks.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/world_communication.h"
#include "../combat/skill_fixture.h"
#include "npc_fixture.h"
#include "world/map/map_template.h"
#include "platform/time.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_action.h"
#include "tests/world/npc/motion_fixture.h"

namespace {

using orvtest::AniNames;
using orvtest::MotionFiles;
using orvtest::MotionSource;

using orvtest::NpcRow;

// The boar's motions: hurts, knock-away with a 30-frame loop, the death, lying and vanishing, revive.
const char* kBoar =
    "group normal\n"
    "pair a198 frames 20\n"
    "pair a18 frames 40\n"
    "ctrl 34 0 0 1 4 0 0 0 0 0 0\n"
    "pair a23 frames 4\n"
    "pair a12 frames 4\n"
    "pair a24 frames 6\n"
    "pair a25 frames 5\n"
    "pair a27 frames 3\n";

// One message as a hook received it, with the bytes copied out because the hook gets only a
// pointer and a length.
struct Sent {
    i32 player;
    std::string bytes;
};
// Points at the running test's sent vector. The hooks capture nothing, so they reach the fixture
// through this.
std::vector<Sent>* g_sent;

// Reads the index from the first four bytes of the pool object, where Players writes it, so it
// holds only for slots that Players filled.
i32 PlayerIndexOf(SPlayer* p) {
    i32 idx;
    std::memcpy(&idx, p, 4);
    return idx;
}

// Live player pool slots for avatars that receive what is broadcast.
class Players {
public:
    // Takes n slots from the player pool and writes just an index and an id at the head of each,
    // the id being the index plus 1000. The block count is raised to the highest index plus one so
    // that it covers each slot taken.
    explicit Players(int n) {
        g_Players.alloc.Create(64, n + 8);
        for (int i = 0; i < n; ++i) {
            i32 idx = g_Players.alloc.AllocIdx();
            index.push_back(idx);
            if (idx + 1 > g_Players.blocks) g_Players.blocks = idx + 1;
            struct {
                i32 index;
                u32 id;
            } head{idx, static_cast<u32>(idx + 1000)};
            std::memcpy(SPlayerPoolObject(idx), &head, sizeof head);
        }
    }
    // The pool is global, so it is emptied here or the slots would carry over into the next test.
    ~Players() {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
    }
    std::vector<i32> index;
};

std::vector<NpcRow> Rows() {
    NpcRow boar{{"npcta_name", "Wild Boar"}, {"npcta_type", "1"}, {"npcta_res", "1"},
                {"npcta_hurtstate_bloodperc", "-1"}, {"npcta_deathlieframe", "5"}, {"npcta_ministun_rec_type", "1"},
                {"npcta_ministun_rec_param", "3"}, {"npcta_runspeed", "7"}};
    // Columns 0, 4, 8 and 12 get 100 and columns 3, 7, 11 and 15 get 1000, so the four groups are
    // alike; the tests rely on the 1000 as the life limit.
    for (int g = 0; g < 4; ++g) {
        boar["npcta_life_" + std::to_string(4 * g)] = "100";
        boar["npcta_life_" + std::to_string(4 * g + 3)] = "1000";
    }
    NpcRow avatar{{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_res", "1"}, {"npcta_deathlieframe", "5"}};
    return {boar, avatar};
}

class Life : public orvtest::NpcWorld {
protected:
    // The direction tables are filled once for the whole suite, before the first test needs an
    // angle.
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    std::vector<NpcRow> Templates() const override { return Rows(); }
    std::string Settings() const override {
        return NpcWorld::Settings() + "npc_defg_normal=4\r\nnpc_lifemana_recovery_interval=0\r\n";
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        // The motion text is converted and kept in the in-memory file set, while the figure and
        // map tables are written to disk. The figure name boar in those tables has to match the
        // name of this file.
        files.files["./settings/npc/motion/boar.sct"] = sctgen::FromText(kBoar);
        m->RegCfg("MotionCfg", &motions, 1);
        std::string figs = "npc_figure_id\tnpc_figure_res\r\nd\ts\r\n1\tboar\r\n";
        ASSERT_TRUE(orvtest::WriteFile(dir.file("npcfigures.txt"), figs));
        figures = std::make_unique<SNpcFigureSetCreator>(dir.file("npcfigures.txt").c_str());
        m->RegCfg("NpcFigure", figures.get(), 1);
        // Deaths read the map's kind (an instance pays otherwise).
        ASSERT_TRUE(orvtest::WriteFile(dir.file("maptemplate.txt"),
                                       orvtest::TabText(SMapTemplateSet::m_Creator.GetDecleration(), {{}})));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    // The hooks go in before the boar is added to the map, so whatever its arrival sends is
    // already recorded. A test that counts messages clears sent first.
    void SetUp() override {
        NpcWorld::SetUp();
        g_sent = &sent;
        SNpcPlayerOps ops;
        ops.sendToClient = [](SPlayer* p, const u8* m, u32 n) {
            g_sent->push_back({PlayerIndexOf(p), std::string(reinterpret_cast<const char*>(m), n)});
        };
        // Records the pack just as sendToClient does and returns 1; the two other numbers are
        // dropped, so tests cannot see them.
        ops.sendNpcPack = [](SPlayer* p, i32, const u8* m, u32 n, u32) -> u32 {
            g_sent->push_back({PlayerIndexOf(p), std::string(reinterpret_cast<const char*>(m), n)});
            return 1;
        };
        SSetNpcPlayerOps(ops);
        map = MakeMap();
        ASSERT_TRUE(map);
        boar = Make(1, 1);
        ASSERT_TRUE(boar);
        // Figure 1 is the boar's motion set, chosen before the actor enters the map; the frame
        // counts in the tests come from it.
        boar->ChgRes(1);
        ASSERT_TRUE(map->AddNpc(boar, SLogicVector(1000, 1000, 0)));
    }
    // An avatar of player slot idx standing beside the boar.
    SNpc* Avatar(i32 idx) {
        SNpc* a = Make(2, 1);
        // Ties the actor to the pool slot, which is how messages broadcast near the boar end up at
        // a player index that Players made.
        a->SetPlayerOwner(0, idx);
        a->ChgRes(1);
        EXPECT_TRUE(map->AddNpc(a, SLogicVector(1100, 1000, 0)));
        return a;
    }
    // Steps only the action, one Active call per frame. The actor's own 20-per-second trigger does
    // not run here, so timed recovery is not driven by this loop.
    void Frames(SNpc* n, int count) {
        for (int i = 0; i < count; ++i) n->GetAction()->Active(50);
    }
    // The first byte of a message is its id. Empty messages are skipped before that byte is read,
    // and the matches are copies, so clearing sent later leaves them intact.
    std::vector<Sent> Of(u8 id) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (!s.bytes.empty() && static_cast<u8>(s.bytes[0]) == id) out.push_back(s);
        return out;
    }

    std::string names = AniNames();
    MotionFiles files;
    // Must stay below names and files, and above motions: members are initialised in declaration
    // order, src keeps pointers into the first two, and motions takes the address of src.
    SNpcMotionSet::Source src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\tboar\r\n", names.c_str(),
                              "action_group_name\r\nflag\r\nnormal\r\n", MotionFiles::Read, &files};
    MotionSource motions{&src};
    std::unique_ptr<SNpcFigureSetCreator> figures;
    struct MapTemplates : SMapTemplateSetCreator {
        explicit MapTemplates(const std::string& path) { m_path = path; }
    };
    std::unique_ptr<MapTemplates> maps;
    std::vector<Sent> sent;
    SMap* map = nullptr;
    SNpc* boar = nullptr;
};

TEST_F(Life, LimitsPercentsAndClamps) {
    ASSERT_EQ(boar->GetLifeUpLimit(3), 1000);
    struct Case {
        i32 life;
        i32 percent;
    } cases[] = {{1, 1}, {0, 0}, {9, 1}, {15, 1}, {500, 50}, {1000, 100}};
    // The percentage is cut down, not rounded, but life above 0 never shows as 0: 15 of 1000 is
    // 1.5 and gives 1, while 1 of 1000 is 0.1 and still gives 1.
    for (const Case& c : cases) {
        boar->SetLife(c.life);
        EXPECT_EQ(boar->GetLifePercent(), c.percent) << c.life;
    }
    boar->SetLife(900);
    // 900 + 500 would be 1400 and stops at the limit of 1000; the next change stops at 0. Reaching
    // 0 this way does not make the actor dead.
    boar->ModLifeV(500);
    EXPECT_EQ(boar->GetLife(), 1000);
    boar->ModLifeV(-5000);
    EXPECT_EQ(boar->GetLife(), 0);
    EXPECT_EQ(boar->IsDead(), 0u);
    boar->SetLife(-3);
    EXPECT_EQ(boar->GetLife(), 0);

    boar->SetWeaponEnergy(12000);
    EXPECT_EQ(boar->GetWeaponEnergy(), 10000);
    boar->SetWeaponEnergy(-1);
    EXPECT_EQ(boar->GetWeaponEnergy(), 0);
    // Changes as large as an i32 holds saturate instead of wrapping past the limits.
    for (const auto& [d, want] : {std::pair{2147483647, 10000}, std::pair{-2147483647 - 1, 0}, std::pair{-4999, 1}}) {
        // Starting again from 5000 keeps the cases apart: adding 2147483647 would overflow an i32
        // and must give 10000, while 5000 - 4999 gives exactly 1.
        boar->SetWeaponEnergy(5000);
        boar->ModWeaponEnergy(d);
        EXPECT_EQ(boar->GetWeaponEnergy(), want) << d;
    }

    // A stored strength above a shrunken limit stays until it changes.
    boar->SetCompoundAttr(SNCA_STRENGTH, compound_base_idx, 50);
    // 40 fits under the limit of 50. Once the limit is 20, setting 40 again is no change and keeps
    // 40, but setting 45 is a change and is cut to 20.
    boar->SetStrength(40);
    boar->SetCompoundAttr(SNCA_STRENGTH, compound_base_idx, 20);
    boar->SetStrength(40);
    EXPECT_EQ(boar->GetStrength(), 40);
    boar->SetStrength(45);
    EXPECT_EQ(boar->GetStrength(), 20);
}

TEST_F(Life, MinistunRecoveryAndLines) {
    // Physical recovery 500 per mille of a 800 line sets it to 400 every second, whatever it was.
    boar->SetCompoundAttr(SNCA_PHY_MINISTUN_RES, compound_base_idx, 800);
    boar->SetPhyMinistunRecSpeed(500);
    boar->SetPhyMinistunLine(777);
    // Twenty ticks make up the one second. The line starts at 777, above the result, to show that
    // recovery sets 800 * 500 / 1000 = 400 and does not add to it.
    for (int t = 0; t < 20; ++t) boar->TimeTrigger20FPS();
    EXPECT_EQ(boar->GetMinistunLine(1), 400);

    // Type 1, 3 s: a hit postpones the refill to 3 s after itself.
    boar->SetCompoundAttr(SNCA_ATTR8, compound_base_idx, 100);
    boar->SetMinistunLine(100);
    // Never put on the map; the hit needs only the index of an existing actor. The later hit from
    // index -1 leaves the line at 40.
    SNpc* hitter = Make(1, 1);
    boar->RecvMinistun(hitter->GetIndex(), 60);
    EXPECT_EQ(boar->GetMinistunLine(0), 40);
    EXPECT_EQ(boar->GetMinistunLinePByType(0), 40);
    boar->RecvMinistun(-1, 10);
    EXPECT_EQ(boar->GetMinistunLine(0), 40);
}

TEST_F(Life, DamageKillsOnlyThroughRecvDamage) {
    SNpc* hitter = Make(1, 1);
    boar->SetLife(100);
    // With this flag on, a hit of 500 still takes life from 100 to 0, but the actor does not die.
    // Life 0 and being dead are separate states.
    boar->SetNoDmgApply(1);
    boar->RecvDamage(hitter->GetIndex(), 500, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(boar->GetLife(), 0);
    EXPECT_EQ(boar->IsDead(), 0u);
    // With life 0 a mana hit lowers mana and never kills.
    boar->SetNoDmgApply(0);
    boar->SetMana(10);
    boar->RecvDamage(hitter->GetIndex(), 0, 4, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(boar->GetMana(), 0);
    EXPECT_EQ(boar->IsDead(), 0u);
    // A stale attacker changes nothing.
    boar->SetLife(100);
    boar->RecvDamage(-1, 500, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(boar->GetLife(), 100);
    // The same 500 as before, now with the flag off and an existing attacker, is what finally
    // kills.
    boar->RecvDamage(hitter->GetIndex(), 500, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(boar->IsDead(), 1u);
    // Dying twice does nothing.
    boar->ForceDead(hitter->GetIndex());
}

TEST_F(Life, NormalHurtAndKnockAwaySpeeds) {
    // 10 frames of a 20-frame animation.
    EXPECT_EQ(boar->ForceHurt(0, hurt_type_normal, 10, 0, 0, 0, 0, 0, 0, 0, 7, 0), 7);
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_hurt));
    // Motion 198 is the 20-frame a198 of the boar's set; squeezed into 10 frames it plays at speed
    // 2, and the actor stands again once they have passed.
    EXPECT_EQ(boar->GetMotionCtrl()->GetCurAct(), 198);
    EXPECT_FLOAT_EQ(boar->GetMotionCtrl()->GetSpeed(), 2.0f);
    Frames(boar, 10);
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_stand));

    // vz 40, gravity 4: rises 10 frames; the 30-frame loop plays at 1.5.
    boar->ForceHurt(0, hurt_type_hurtaway, 0, 0, 40, 4, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(boar->GetAction()->IsCmdHurtaway(), 1u);
    // Ten frames up and ten down make 20 in the air, and 30 / 20 gives 1.5.
    EXPECT_FLOAT_EQ(boar->GetMotionCtrl()->GetSpeed(), 1.5f);
    SLogicVectorBase v, a;
    boar->GetMotionCtrl()->GetSkyEnv(v, a);
    EXPECT_EQ(v.z, 40);
    // Gravity is passed in as a positive 4 and comes back as a downward acceleration, hence the
    // minus sign.
    EXPECT_EQ(a.z, -4);
    // vz 60 with gravity 2 flies high at 1.6.
    boar->ForceHurt(0, hurt_type_hurtaway, 0, 0, 60, 2, 0, 0, 0, 0, 0, 0);
    // Here the climb lasts 60 / 2 = 30 frames and the whole flight 60, so the division used above
    // would give 0.5; a high flight plays at 1.6 instead.
    EXPECT_FLOAT_EQ(boar->GetMotionCtrl()->GetSpeed(), 1.6f);
}

TEST_F(Life, CaughtOnAMountHasSixtyFramesOfGrace) {
    SNpc* catcher = Make(1, 1);
    ASSERT_TRUE(map->AddNpc(catcher, SLogicVector(1200, 1000, 0)));
    catcher->ChgFigure(6, 3);
    ASSERT_EQ(boar->ForceCatched(catcher, 4, 1), 1u);
    EXPECT_EQ(boar->GetCatcher(), catcher);
    // A carried actor is knocked away but not otherwise hurt.
    EXPECT_EQ(boar->ForceHurt(0, hurt_type_normal, 10, 0, 0, 0, 0, 0, 0, 0, 3, 0), 0);
    // The index is read while the catcher still exists, because Destroy takes an index and the
    // pointer must not be used after it. The catcher leaves the map first.
    const i32 idx = catcher->GetIndex();
    map->RemoveNpc(catcher);
    SNpcStore::Destroy(idx);
    // Checks both sides of the limit: after 59 frames without its catcher the boar is still held,
    // and the sixtieth releases it.
    Frames(boar, 59);
    EXPECT_EQ(boar->IsCatched(), 1u);
    Frames(boar, 1);
    EXPECT_EQ(boar->IsCatched(), 0u);
}

TEST_F(Life, MonsterDiesLiesVanishesAndIsRemoved) {
    Players players(1);
    SNpc* avatar = Avatar(players.index[0]);
    // Drops what the two arrivals sent, so that the count of death messages below covers this
    // death alone.
    sent.clear();
    // Both values stand in for bonuses left by statuses; the end of the boar's death has to undo
    // them.
    boar->SetCompoundAttr(SNCA_RUNSPEED, compound_append_idx, 50);
    boar->SetCompoundAttr(SNCA_EXPLODE, compound_percent_idx, 30);
    boar->SetUnaryAttr(SNUA_SPAWNID, 0);
    boar->KillSelf(nullptr);
    auto deaths = Of(SNPC_MSG_DEATH);
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].bytes.size(), 32u);
    u32 killer;
    // The killer's id is a u32 that starts at byte 5. It is copied out because that offset is not
    // aligned. With no killer given, the boar counts as its own.
    std::memcpy(&killer, deaths[0].bytes.data() + 5, 4);
    EXPECT_EQ(killer, boar->GetID());
    EXPECT_EQ(boar->GetAction()->GetDeathPhase(), 0u);
    // 6 frames of dying, then 10 of lying although the template says 5, then 5 of vanishing.
    Frames(boar, 6);
    EXPECT_EQ(boar->GetAction()->GetDeathPhase(), 1u);
    Frames(boar, 9);
    EXPECT_EQ(boar->GetAction()->GetDeathPhase(), 1u);
    // Nine frames of lying leave the phase at 1 and the tenth moves it to 2, which starts motion
    // 25, the 5-frame vanishing.
    Frames(boar, 1);
    EXPECT_EQ(boar->GetAction()->GetDeathPhase(), 2u);
    EXPECT_EQ(boar->GetMotionCtrl()->GetCurAct(), 25);
    EXPECT_EQ(boar->IsRemoved(), 0u);
    Frames(boar, 5);
    EXPECT_EQ(boar->IsWatingRevive(), 1u);
    EXPECT_EQ(boar->IsRemoved(), 1u);
    // Nothing of the statuses' bonuses is left for its next life.
    EXPECT_EQ(boar->GetCompoundAttr(SNCA_EXPLODE, compound_percent_idx), 0);
    // The run speed returns to the template's 7, not to 0: this slot holds the base value from the
    // row as well as the 50 set above.
    EXPECT_EQ(boar->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), 7);

    // A player's avatar never vanishes: it lies until its player revives it.
    avatar->SetLife(50);
    avatar->ForceDead(boar->GetIndex());
    // The same 6 frames of dying and 10 of lying as the boar, but then the avatar waits for a
    // revive without playing motion 25 and without being removed.
    Frames(avatar, 6 + 10);
    EXPECT_EQ(avatar->IsWatingRevive(), 1u);
    EXPECT_NE(avatar->GetMotionCtrl()->GetCurAct(), 25);
    EXPECT_EQ(avatar->IsRemoved(), 0u);
    avatar->ForceRevive();
    EXPECT_EQ(avatar->IsDead(), 0u);
    // The actor is alive as soon as ForceRevive returns, but stands only after the 3-frame revive
    // motion and 10 more frames.
    Frames(avatar, 3 + 10);
    EXPECT_EQ(avatar->GetDoing(), static_cast<u32>(npcdo_stand));
}

TEST_F(Life, RevivedMonsterIsWhole) {
    boar->SetLife(1);
    // With 0 the life is filled to 1000; with 1 the actor also goes through the revive action,
    // which ends after 3 + 10 frames.
    boar->ExcRevive(0);
    EXPECT_EQ(boar->GetLife(), 1000);
    EXPECT_EQ(boar->IsDead(), 0u);
    boar->ExcRevive(1);
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_revive));
    Frames(boar, 13);
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_stand));
}

TEST_F(Life, DropFanAndHurtawayDirections) {

    u32 out = 0;
    // From the same point, or kept: the current direction.
    SNpcAction::CalcHurtawayDir(100, SLogicVector(5, 5, 0), SLogicVector(5, 5, 9), out, 0, 0, 0);
    // The two points differ only in height, 0 against 9, so height does not count and the
    // direction passed in is returned.
    EXPECT_EQ(out, 100u);
    SNpcAction::CalcHurtawayDir(0, SLogicVector(0, 0, 0), SLogicVector(0, 100, 0), out, 0, 0, 0);
    EXPECT_EQ(out, static_cast<u32>(g_MathUtility.RotByZAxis(0, 100)));
    // Limited pursuit turns at most a quarter.
    SNpcAction::CalcHurtawayDir(0, SLogicVector(0, 0, 0), SLogicVector(-100, 1, 0), out, 0, 1, 0);
    // The target lies almost straight behind, close to half of the 65536 units of a full turn, so
    // the turn is cut to 65536 / 4 = 16384.
    EXPECT_EQ(out, 16384u);
}

}  // namespace

TEST_F(Life, ARevivingActorIsNoAttackTarget) {
    Players players(1);
    SNpc* avatar = Avatar(players.index[0]);
    EXPECT_EQ(avatar->IsAttackTarget(boar->GetIndex(), 30), 1u);
    boar->KillSelf(nullptr);
    // Revived in the same frame it was killed, without waiting for the dying or lying phases to
    // run out.
    boar->ForceRevive();
    ASSERT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_revive));
    EXPECT_EQ(avatar->IsAttackTarget(boar->GetIndex(), 63), 0u);
    // Once the 13 frames of reviving are over the boar can be attacked again, so the refusal
    // belongs to the action and not to the earlier death.
    Frames(boar, 3 + 10);
    EXPECT_EQ(avatar->IsAttackTarget(boar->GetIndex(), 30), 1u);
}
