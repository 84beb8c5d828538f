/*
 * Registers the VIP and level-gift tables and gives each world core its own readers of them. The
 * two creators declare the columns, SRegTaskGiftCfgs registers them, and only then can
 * STaskGiftCfgReaders::Init acquire readers. Init also stores the object in a thread-local
 * pointer, through which the free accessors find the tables of the calling thread's core.
 */
#include "world/task/task_gift_cfgs.h"

#include <cstdio>
#include <new>

namespace {

thread_local STaskGiftCfgReaders* t_readers = nullptr;

class SVIPCfgCreator : public STabConfigCreator {
public:
    SVIPCfgCreator() : STabConfigCreator("./settings/ib/vipdesc.txt") {
        DecColInt("vip_lv");
        DecColInt("vip_score");
        char name[32];
        // Declaration order fixes the column numbers: two columns come first, so the eight
        // descriptions take 2 to 9 and vip_append_buff lands on 10, as SVIPCfgCol expects.
        for (int i = 0; i < 8; ++i) {
            std::snprintf(name, sizeof name, "vip_desc_%d", i);
            DecColStr(name, 64);
        }
        DecColInt("vip_append_buff");
        DecColInt("vip_deppend_buff");
        DecColInt("vip_smeltgold_addcnt");
    }
    ILogicCfg* Create() override { return new (std::nothrow) SVIPCfg(GetPath(), &GetDecleration()); }
};

class SLGiftCreator : public STabConfigCreator {
public:
    SLGiftCreator() : STabConfigCreator("./settings/task/lvgift.txt") {
        DecColInt("lv_gift_attr_lv");
        char name[40];
        // Each pass adds a text and a count column after column 0; k = 3 gives columns 7 and 8.
        for (int k = 0; k < SLGift::kItems; ++k) {
            std::snprintf(name, sizeof name, "lv_gift_attr_item_%d", k);
            DecColStr(name, 64);
            std::snprintf(name, sizeof name, "lv_gift_attr_item_cnt_%d", k);
            DecColInt(name);
        }
    }
    ILogicCfg* Create() override { return new (std::nothrow) SLGift(GetPath(), &GetDecleration()); }
};

SVIPCfgCreator g_VipCreator;
SLGiftCreator g_GiftCreator;

}  // namespace

u32 SLGift::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    m_byLevel.clear();
    // A later row overwrites an earlier one of the same level: with level 10 in rows 2 and 5, the
    // index keeps 5.
    for (i32 r = 0; r < GetRowNum(); ++r) m_byLevel[static_cast<i32>(GetInt(r, 0))] = static_cast<u32>(r);
    return 1;
}

u32 SLGift::GetLvGifts(i32 level) const {
    auto it = m_byLevel.find(level);
    return it == m_byLevel.end() ? 0xFFFFFFFFu : it->second;
}

u32 SRegTaskGiftCfgs(ILogicCfgMgr* mgr) {
    return mgr && mgr->RegCfg("vipcfg", &g_VipCreator, 1) && mgr->RegCfg("lvgift", &g_GiftCreator, 1) ? 1 : 0;
}

u32 STaskGiftCfgReaders::Init(ILogicCfgMgr* mgr) {
    // Releases the readers of an earlier Init, so calling it again does not leak them.
    Unit();
    if (!mgr) return 0;
    m_vip = mgr->AquireCfgReader("vipcfg");
    m_gift = mgr->AquireCfgReader("lvgift");
    // The binding is made even when one table is missing and the result is 0; the accessor of the
    // other table still works.
    t_readers = this;
    return m_vip && m_gift ? 1 : 0;
}

void STaskGiftCfgReaders::Unit() {
    // Clears the pointer of the calling thread only, hence the need to run on the thread that
    // called Init. Another object bound since then is left in place.
    if (t_readers == this) t_readers = nullptr;
    if (m_vip) m_vip->Release();
    if (m_gift) m_gift->Release();
    m_vip = m_gift = nullptr;
}

SVIPCfg* STaskGiftCfgReaders::GetVip() const { return m_vip ? static_cast<SVIPCfg*>(m_vip->GetCfg()) : nullptr; }
SLGift* STaskGiftCfgReaders::GetLvGift() const {
    return m_gift ? static_cast<SLGift*>(m_gift->GetCfg()) : nullptr;
}

SVIPCfg* SGetVipCfg() { return t_readers ? t_readers->GetVip() : nullptr; }
SLGift* SGetLvGiftCfg() { return t_readers ? t_readers->GetLvGift() : nullptr; }
