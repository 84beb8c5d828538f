// The NPC template table "./settings/npc/npctemplate.txt" (registered as "NpcTemplate"): one row per kind of
// actor, 662 columns named npcta_..., read by declaration index. The row of template id t is data row t - 1.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

// Declaration indexes of the columns the actor reads; a block's first column is named with its suffix 0.
enum SNpcTemplateCol : i32 {
    SNTC_ID = 0,
    SNTC_MAPID = 1,
    SNTC_NAME = 2,
    SNTC_TYPE = 3,
    SNTC_CATE_0 = 4,
    SNTC_PKMODE = 7,
    SNTC_HEADIMAGE = 8,
    SNTC_RES = 9,
    SNTC_RADIUS = 10,
    SNTC_BUFF_ONREVIVE = 11,
    SNTC_BUFF_ONDEATH = 12,
    SNTC_DROP = 13,
    SNTC_INSTANCE_DROP_0 = 14,
    SNTC_DLGTIME = 17,
    SNTC_DLGSTYLE = 18,
    SNTC_DLGID = 19,
    SNTC_RELAXDLG_TIMEINTV = 20,
    SNTC_RELAXDLG_ID0 = 21,
    SNTC_FUNCTION = 29,
    SNTC_RUNSPEED = 30,
    SNTC_ATTACKSPEED = 31,
    SNTC_SPECIAL_FLAG = 32,
    SNTC_MINISTUN_DMG_P = 33,
    SNTC_MINISTUN_REC_TYPE = 34,
    SNTC_MINISTUN_REC_PARAM = 35,
    SNTC_SUMMON_COUNT = 36,
    SNTC_REVIVEFRAME = 37,
    SNTC_DEATHLIEFRAME = 38,
    SNTC_DEATHMOVIEID = 39,
    SNTC_AITYPE = 40,
    SNTC_SERVER_AIFLAGS = 41,
    SNTC_AI_ATKATTR = 42,
    SNTC_AI_PARAM_0 = 43,
    SNTC_KILLEXP_0 = 95,
    SNTC_LIFE_0 = 111,
    SNTC_MANA_0 = 127,
    SNTC_MINISTUN_0 = 143,
    SNTC_MINISTUNRESIST_0 = 159,
    SNTC_EXPLODE_0 = 175,
    SNTC_EXPLODERIST_0 = 191,
    SNTC_DOT_DAMAGE_LOW_0 = 207,
    SNTC_DOT_DAMAGE_HIGH_0 = 239,
    SNTC_DOT_DEFENSE_0 = 271,
    SNTC_SAVE_UUID = 287,
    SNTC_CANSAVE = 288,
    SNTC_NPC_AUTOPATH = 289,
    SNTC_SKILL_0 = 290,
    SNTC_SKILL_PASSIVE = 320,
    SNTC_BARRIER = 321,
    SNTC_BARRIER_AUTOFLAG = 322,
    SNTC_STRENGTH_LMT_0 = 323,
    SNTC_STRENGTH_RECOV_0 = 327,
    SNTC_ANGER_LMT_0 = 331,
    SNTC_ANGER_DECAY_0 = 347,
    SNTC_THREAT_DECAY_0 = 363,
    SNTC_PHY_MINISTUN_RESIST_0 = 379,
    SNTC_MAG_MINISTUN_RESIST_0 = 395,
    SNTC_LIFERECOVERY_0 = 411,
    SNTC_MANARECOVERY_0 = 423,
    SNTC_IGNORE_RESIST_0 = 435,
    SNTC_DEC_DMG_0 = 447,
    SNTC_PHYVAL_0 = 459,
    SNTC_MAGVAL_0 = 471,
    SNTC_ELEMVAL_0 = 483,
    SNTC_APPENDATTR_0 = 495,
    SNTC_ELEMBUFFID_0 = 551,
    SNTC_PHY_MINISTUN_RECOVERY = 556,
    SNTC_MAG_MINISTUN_RECOVERY = 557,
    SNTC_PHY_FIX_MINISTUN_TIME = 558,
    SNTC_MAG_FIX_MINISTUN_TIME = 559,
    SNTC_FORCE_USE_FIGUREFLAG = 560,
    SNTC_FIGURE_FLAG = 561,
    SNTC_TASKSTEP_EF = 562,
    SNTC_DELTA_HEATED_PAUSE = 563,
    SNTC_FORCE_MINISTUN_TYPE = 564,
    SNTC_FORCE_MINISTUN_PARAM = 565,
    SNTC_HEALTHBAR_SIZE_0 = 566,
    SNTC_HURTSTATE_BLOODPERC = 569,
    SNTC_DLG_MOVIE_STYLE = 570,
    SNTC_DLG_SOUND_0 = 571,
    SNTC_INTRODUCE = 576,
    SNTC_DROP_STRATEGY_0 = 577,
    SNTC_NPC_TASK_RELA_0 = 649,
    SNTC_NPC_TASK_RP = 652,
    SNTC_NPC_TASK_SPECIAL_EF = 653,
    SNTC_FLAG_PARAM = 654,
    SNTC_SPAWN_FLAG = 657,
    SNTC_NPC_AUTOPATH_FIX = 661,
    SNTC_COUNT = 662,
};

// The nine attributes of a drop strategy (columns 577 + 18 x (variant + 1) + 9 x option + attribute).
enum SNpcTemplateDropAttr : i32 {
    SNTD_ATTR_COUNT = 9,
};

// One loaded version.
class SNpcTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then Varify; 0 when the load fails.
    u32 Reload(const ILogicCfg* old) override;
    // Turns the revive waits (column 37) read from the file from milliseconds into 50 ms frames; 1.
    u32 Varify();
    // The same load from a text (tests), as a hot update over old when given.
    u32 LoadText(const char* text, const ILogicCfg* old = nullptr) { return ReloadText(text, old) && Varify(); }
};

// The declaration of the 662 columns, over the file.
class SNpcTemplateSetCreator : public STabConfigCreator {
public:
    explicit SNpcTemplateSetCreator(const char* path = "./settings/npc/npctemplate.txt");
    ILogicCfg* Create() override;
};

// A reader of the calling world's row of one template id; not valid for id 0, an id past the rows or without
// a loaded table, and then every integer reads -1 and every text "". Valid within one pass of the caller.
class SNpcTemplateQueryer : public STabRowQueryer {
public:
    explicit SNpcTemplateQueryer(u32 templateId);
    // Reads over a given version instead of the calling world's (tests, tools).
    SNpcTemplateQueryer(const SNpcTemplateSet* set, u32 templateId);
    u32 GetTemplateId() const { return m_id; }
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
    const char* Str(i32 col) const { return GetStr(col); }
    // Attribute attr (0..8) of the drop strategy of a level variant (-1..2) and option (0..1); 0xFFFFFFFF for
    // any other variant, option or attribute, without reading the row.
    u32 GetDropAttr(i32 variant, i32 option, i32 attr) const;
    // A block evaluated on the life limit L (anger limit and decay, threat decay, ministun resists: firstCol
    // one of 331, 347, 363, 379, 395): with p0..p3 the four columns of the variant's group (variant -1..2;
    // any other reads group 0), p0 x (p1 x L x L + p2 x L + p3) / 10000, truncated toward zero and clamped to
    // 0..2147483647. 0 for an invalid row.
    i32 GetLifeBlockAttr(i32 firstCol, i32 variant, i64 lifeLimit) const;

private:
    void Bind(const SNpcTemplateSet* set);
    u32 m_id;
};
