/*
 * Declares the columns of the object table, turns a template id into a row handle and derives a
 * bounded lifetime from that row.
 */
#include "world/item/objtemplate.h"

#include <new>

#include "core/cfg_list.h"
#include "core/server_core.h"

namespace {

constexpr i32 kMaxLifeTime = 3600;
constexpr i32 kDefaultLifeTime = 60;

}  // namespace

SObjTemplateCreator::SObjTemplateCreator() : STabConfigCreator("./settings/item/obj.txt") {
    // The declarations must keep the order of SObjTemplateCol, whose values serve as column
    // indexes when a row is read.
    DecColInt("obj_attr_id");
    DecColStr("obj_attr_name", 64);
    DecColInt("obj_attr_lifetime");
    for (const char* n : {"obj_attr_represent", "obj_attr_showef", "obj_attr_destroyef", "obj_attr_select_ef",
                          "obj_attr_picksound", "obj_attr_dropsound"})
        DecColStr(n, 64);
}

ILogicCfg* SObjTemplateCreator::Create() { return new (std::nothrow) SObjTemplateCfg(GetPath(), &GetDecleration()); }

i32 SObjTemplate::GetLifeTime() const {
    if (!IsValid()) return kDefaultLifeTime;
    const i32 v = static_cast<i32>(cfg->GetInt(row, SOTC_LIFETIME));
    if (v <= 0) return kDefaultLifeTime;
    return v > kMaxLifeTime ? kMaxLifeTime : v;
}

SObjTemplate SGetObjTemplate(u32 id) {
    SObjTemplate t;
    if (id == 0) return t;
    t.cfg = SGetCoreCfgAs<const SObjTemplateCfg>(SWCP_obj, SCFG_NO_POS);
    // Id 5 gives row 4. The range is not checked here; IsValid does that when the row is used.
    t.row = static_cast<i32>(id - 1);
    return t;
}
