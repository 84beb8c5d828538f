/*
 * Turns a message category and index into a string id, and a string id into the text of one table
 * version. Each category is a constant array in which a message's position is its index. The
 * bounds-checked helpers read an id from such an array, and Id2String then fetches the text from
 * the object's own rows. A smaller group of methods goes through SIdToString instead, which looks
 * up the calling core's current table. The arrays are constant and the lookups change nothing;
 * what varies is which table version supplies the text.
 */
#include "core/string_res.h"

#include <new>

#include "core/core_cfgs.h"

// Constructed during static initialisation with the header's default path, so its column
// declarations are made before main runs.
SStringResCreator SStringRes::m_Creator;

namespace {

// The string id of every message of every category, by message index. The ids are rows of the content
// table and bind the server's messages to the client's texts: never renumber them.
constexpr u16 kItemMsg[] = {  // 29
    7, 8, 77, 10, 11, 12, 83, 31, 44, 134, 76, 882, 386, 387, 388, 389, 0, 726, 2087, 2100, 2135, 2734, 2736,
    2751, 2794, 2807, 2684, 2845, 2850
};
// The position is the message index, so a new message goes at the end; inserting one in the middle
// would shift every later message to another text. Example: index 27 holds 572, so
// PlayerResString(27) reads data row 571. Ids must fit in 16 bits, since a larger constant does
// not compile in these braces.
constexpr u16 kPlayerMsg[] = {  // 60
    13, 73, 74, 87, 88, 90, 97, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150,
    151, 152, 153, 154, 572, 573, 29, 1154, 1155, 1410, 1430, 1576, 1578, 2088, 2089, 2090, 2310, 2356, 2446,
    2447, 2448, 2466, 2527, 2528, 2529, 2530, 2531, 2532, 2685, 2683, 2690, 2750, 2801, 2837, 2848, 2849, 0
};
// A 0 entry keeps its index occupied but has no text: index 0 gives id 0, the same result as an
// index outside the category.
constexpr u16 kSkillMsg[] = {  // 21
    0, 44, 14, 15, 16, 175, 17, 18, 19, 20, 21, 571, 1379, 1575, 2098, 2920, 2947, 2949, 2951, 2950, 2948
};
constexpr u16 kChatError[] = {  // 7
    0, 22, 53, 23, 24, 25, 26
};
constexpr u16 kNpcMsg[] = {  // 9
    98, 99, 100, 167, 168, 2857, 2858, 2865, 2919
};
// One id may serve several messages: 1409 stands at both index 19 and index 43. Finding an id here
// therefore does not identify a single message index.
constexpr u16 kTeamMsg[] = {  // 44
    27, 179, 181, 50, 44, 28, 29, 22, 32, 31, 35, 40, 41, 42, 178, 46, 47, 180, 711, 1409, 30, 33, 34, 36, 37,
    38, 39, 43, 45, 48, 49, 51, 52, 0, 182, 183, 184, 185, 186, 187, 563, 1407, 1408, 1409
};
constexpr u16 kFriendMsg[] = {  // 34
    27, 44, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 29, 331, 339, 344, 347, 348, 706, 1153, 1395, 1396,
    1397, 2188, 2582, 2583, 2584, 2809, 3008, 69, 70, 71, 0
};
constexpr u16 kMailMsg[] = {  // 21
    27, 44, 29, 25, 75, 76, 77, 78, 81, 82, 560, 2077, 79, 80, 119, 120, 121, 122, 558, 559, 2985
};
// The ids need not ascend. Index 27 gives 723 and index 28 gives 722, so sorting the list would
// swap texts.
constexpr u16 kAuctionMsg[] = {  // 31
    27, 44, 29, 25, 82, 89, 76, 174, 123, 124, 125, 126, 127, 128, 129, 130, 155, 156, 713, 714, 715, 716, 717,
    718, 719, 720, 721, 723, 722, 725, 724
};
constexpr u16 kIBMsg[] = {  // 23
    27, 29, 923, 44, 924, 882, 2495, 2638, 77, 2684, 2692, 172, 2697, 2698, 2699, 2795, 2808, 2851, 101, 2496,
    2695, 2703, 2707
};
constexpr u16 kTaskMsg[] = {  // 5
    44, 21, 657, 658, 659
};
// Contains repeats as well, such as 1196 at indexes 15 and 23, and 2335 at 32 and 36. Removing a
// repeat would move every message behind it.
constexpr u16 kSocietyMsg[] = {  // 128
    1181, 1182, 1183, 1184, 1185, 1186, 1187, 1192, 1188, 2321, 1191, 2324, 2330, 2347, 2626, 1196, 2140, 2348,
    1189, 1190, 1193, 2662, 172, 1196, 2319, 2320, 2325, 2326, 2327, 181, 2331, 2334, 2335, 2337, 2339, 2340,
    2335, 2342, 2425, 2426, 2427, 2431, 2428, 2429, 2430, 2436, 2451, 2452, 2453, 1191, 1194, 1194, 2328, 2332,
    2338, 2322, 2323, 2467, 2468, 2469, 2470, 2471, 2472, 2479, 2480, 2482, 2483, 2484, 2485, 2497, 2498, 2499,
    2600, 2601, 2627, 2628, 2629, 2630, 2631, 2632, 2634, 2633, 2635, 2636, 2637, 179, 2671, 2672, 2673, 2677,
    2686, 2687, 2688, 2689, 2716, 2783, 2784, 2785, 2786, 2787, 2788, 2789, 2790, 2791, 3021, 3012, 3013, 2818,
    2810, 2841, 2843, 2842, 2864, 23, 2916, 2853, 2930, 2931, 2974, 2975, 2976, 2977, 2992, 3030, 2973, 2998,
    3028, 3031
};
// The first three ids are also the first three of kSocietyMsg, so editing one of those table rows
// changes the text in both categories.
constexpr u16 kFightMsg[] = {  // 11
    1181, 1182, 1183, 2811, 2812, 2813, 2814, 2815, 2816, 2817, 2819
};
constexpr u16 kCreatureMsg[] = {  // 12
    1540, 1541, 1577, 2092, 2093, 2094, 2095, 2191, 1535, 2558, 77, 1183
};
// A 5 by 5 grid stored flat, five entries for each b, and read through IdAt2.
constexpr u16 kNpcElemTips[] = {  // 25
    1341, 1342, 1343, 1344, 1345, 1346, 1347, 1348, 1349, 1350, 1351, 1352, 1353, 1354, 1355, 1356, 1357, 1358,
    1359, 1360, 1361, 1362, 1363, 1364, 1365
};
constexpr u16 kNpcDebuffTips[] = {  // 12
    1366, 1367, 1368, 1369, 1370, 1371, 1372, 1373, 1374, 1375, 1376, 1377
};
// The same grid layout as kNpcElemTips, but the ids are not one run: b = 3 ends at 1323 and b = 4
// starts at 1330, because 1324 to 1329 belong to kNpcDebuffNames. An id cannot be computed from a
// base here.
constexpr u16 kNpcElemNames[] = {  // 25
    1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314, 1315, 1316, 1317, 1318, 1319, 1320, 1321,
    1322, 1323, 1330, 1331, 1332, 1333, 1334
};
constexpr u16 kNpcDebuffNames[] = {  // 12
    1324, 1325, 1326, 1327, 1328, 1329, 1335, 1336, 1337, 1338, 1339, 1340
};
constexpr u16 kMapMsg[] = {  // 2
    92, 96
};
constexpr u16 kFrdAppellation[] = {  // 6
    333, 334, 335, 336, 1152, 337
};
constexpr u16 kDefFriendGroup[] = {  // 4
    0, 65, 67, 68
};
constexpr u16 kMoneyKind[] = {  // 3
    84, 85, 86
};
constexpr u16 kMapArea[] = {  // 3
    93, 94, 95
};
// Rooms 0 and 8 to 11 hold id 0, so their name is "" although they are within range.
constexpr u16 kChatRoom[] = {  // 12
    0, 101, 102, 103, 104, 105, 561, 2541, 0, 0, 0, 0
};
constexpr u16 kTimeUnit[] = {  // 4
    115, 116, 117, 118
};
constexpr u16 kDataUnit[] = {  // 3
    106, 107, 108
};
constexpr u16 kItemPart[] = {  // 28
    896, 897, 898, 899, 900, 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911, 912, 913, 914, 915, 916,
    917, 918, 919, 1380, 1381, 1382, 1383
};
constexpr u16 kRankIncPic[] = {  // 3
    895, 2141, 2142
};
constexpr u16 kProfPic[] = {  // 5
    890, 891, 892, 893, 894
};
// From entry 40 each id appears twice in a row. Entries 40 to 89 reuse kNpcElemNames with a as the
// outer step: pair (a, b) starts at 40 + 10a + 2b, so a = 3, b = 2 is entry 74, id 1317. Entries
// 90 to 113 reuse kNpcDebuffNames at 90 + 4a + 2b, so a = 1, b = 1 is entry 96, id 1336. A change
// to either name grid needs the matching change here.
constexpr u16 kAppendAttr[] = {  // 118
    845, 846, 847, 848, 849, 850, 851, 852, 853, 854, 855, 856, 857, 858, 859, 860, 861, 862, 863, 864, 865,
    866, 867, 868, 869, 870, 871, 872, 1199, 1200, 1384, 1384, 1386, 1386, 1388, 1388, 1389, 1389, 1390, 1390,
    1304, 1304, 1309, 1309, 1314, 1314, 1319, 1319, 1330, 1330, 1305, 1305, 1310, 1310, 1315, 1315, 1320, 1320,
    1331, 1331, 1306, 1306, 1311, 1311, 1316, 1316, 1321, 1321, 1332, 1332, 1307, 1307, 1312, 1312, 1317, 1317,
    1322, 1322, 1333, 1333, 1308, 1308, 1313, 1313, 1318, 1318, 1323, 1323, 1334, 1334, 1324, 1324, 1335, 1335,
    1325, 1325, 1336, 1336, 1326, 1326, 1337, 1337, 1327, 1327, 1338, 1338, 1328, 1328, 1339, 1339, 1329, 1329,
    1340, 1340, 1392, 1392, 1393, 1393
};
constexpr u16 kDamageType[] = {  // 2
    159, 575
};
constexpr u16 kDamageTypeNeg[] = {  // 2
    2217, 2217
};
constexpr u16 kWeaponType[] = {  // 9
    0, 132, 133, 349, 350, 351, 352, 353, 354
};
constexpr u16 kSex[] = {  // 2
    4, 5
};
constexpr u16 kProf[] = {  // 5
    1, 2, 3, 332, 0
};
// Codes 13 and 18 hold id 0, so LoginCode2Msg answers "" for them just as for a code past the end.
constexpr u16 kLoginCode[] = {  // 20
    109, 27, 2902, 29, 110, 111, 112, 113, 114, 22, 597, 1432, 1431, 0, 2187, 2184, 2696, 2792, 0, 2844
};
// Shares rows with other lists: 1499 and 1500 with kItemRangeAttr, the other four with
// kAppendAttr.
constexpr u16 kRideBaseAttr[] = {  // 6
    1499, 865, 1500, 871, 855, 853
};
constexpr u16 kItemRangeAttr[] = {  // 2
    1499, 1500
};
constexpr u16 kInstLv[] = {  // 3
    1494, 1495, 1496
};
constexpr u16 kEquipMark[] = {  // 5
    0, 0, 1546, 1547, 1548
};
constexpr u16 kEquipSpec[] = {  // 3
    1543, 1544, 1545
};
constexpr u16 kDefSkillUse[] = {  // 21
    1520, 1509, 1510, 1511, 1512, 1513, 1514, 1515, 1516, 1517, 1518, 1519, 2168, 1521, 2076, 1522, 1523, 1524,
    1525, 1526, 0
};

constexpr u32 kSysMsgSender = 6;

// The array length is deduced from the argument, so a list can grow without a separate count to
// update. The sign is tested before the cast to size_t, and anything out of range gives 0, which
// Id2String turns into "".
template <size_t N>
u32 IdAt(const u16 (&map)[N], long idx) {
    return idx >= 0 && static_cast<size_t>(idx) < N ? map[idx] : 0;
}

// a in 0..aCount-1 and b in 0..bCount-1 at entry b * aCount + a.
template <size_t N>
u32 IdAt2(const u16 (&map)[N], int a, int b, int aCount, int bCount) {
    // Both coordinates are checked separately because a flat index can be in range when a
    // coordinate is not: with aCount 5, a = 5, b = 0 would land on entry 5, which belongs to a =
    // 0, b = 1.
    if (a < 0 || a >= aCount || b < 0 || b >= bCount) return 0;
    // Example: a = 3, b = 2 with aCount 5 gives entry 13, which is 1354 in kNpcElemTips and 1317
    // in kNpcElemNames.
    return IdAt(map, static_cast<long>(b) * aCount + a);
}

// Differs from IdAt followed by Id2String only outside the list, where the caller gets null and
// must test for it before using the text.
template <size_t N>
const char* OrNull(const u16 (&map)[N], const SStringRes* res, int idx) {
    if (idx < 0 || static_cast<size_t>(idx) >= N) return nullptr;
    return res->Id2String(map[idx]);
}

}  // namespace

SStringRes::~SStringRes() = default;

// Id2String reads column 0, and "STRING" is declared first; keep the two in step when adding or
// reordering columns.
SStringResCreator::SStringResCreator(const char* path) : STabConfigCreator(path) {
    DecColStr("STRING", 256);
    DecColInt("AudioId");
}

// Gives null when memory runs out instead of throwing. The table is handed a pointer to this
// creator's own m_decl.
ILogicCfg* SStringResCreator::Create() { return new (std::nothrow) SStringRes(m_path, &m_decl); }

// The id methods use only the fixed arrays, so their answer is the same for every table version
// and does not show whether the row exists.
u32 SStringRes::ItemResStringID(int idx) const { return IdAt(kItemMsg, idx); }
u32 SStringRes::PlayerResStringID(int idx) const { return IdAt(kPlayerMsg, idx); }
u32 SStringRes::SkillResStringID(int idx) const { return IdAt(kSkillMsg, idx); }
u32 SStringRes::ChatErrorStringID(int idx) const { return IdAt(kChatError, idx); }
u32 SStringRes::NpcResStringID(int idx) const { return IdAt(kNpcMsg, idx); }
u32 SStringRes::TeamResStringID(int idx) const { return IdAt(kTeamMsg, idx); }
u32 SStringRes::FriendResStringID(int idx) const { return IdAt(kFriendMsg, idx); }
u32 SStringRes::MailResStringID(int idx) const { return IdAt(kMailMsg, idx); }
u32 SStringRes::AuctionStringID(int idx) const { return IdAt(kAuctionMsg, idx); }
u32 SStringRes::IBStringID(int idx) const { return IdAt(kIBMsg, idx); }
u32 SStringRes::TaskStringID(int idx) const { return IdAt(kTaskMsg, idx); }
u32 SStringRes::SocietyStringID(int idx) const { return IdAt(kSocietyMsg, idx); }
u32 SStringRes::FightStringID(int idx) const { return IdAt(kFightMsg, idx); }
u32 SStringRes::CreatureResStringID(int idx) const { return IdAt(kCreatureMsg, idx); }
u32 SStringRes::GetNpcElemAttrTipsId(int a, int b) const { return IdAt2(kNpcElemTips, a, b, 5, 5); }
u32 SStringRes::GetNpcDebuffAttrTipsId(int a, int b) const { return IdAt2(kNpcDebuffTips, a, b, 6, 2); }

// Ids count from 1 and rows from 0: id 7 reads row 6. Zero and negative ids stop here, so GetStr
// is not asked for a negative row.
const char* SStringRes::Id2String(int id) const { return id <= 0 ? "" : GetStr(id - 1, 0); }
const char* SStringRes::PlayerResString(int idx) const { return Id2String(PlayerResStringID(idx)); }
const char* SStringRes::TeamResString(int idx) const { return Id2String(TeamResStringID(idx)); }
const char* SStringRes::NpcResString(int idx) const { return Id2String(NpcResStringID(idx)); }
const char* SStringRes::SkillResString(int idx) const { return Id2String(SkillResStringID(idx)); }
const char* SStringRes::ItemResSring(int idx) const { return Id2String(ItemResStringID(idx)); }
const char* SStringRes::SocietyStr(int idx) const { return Id2String(SocietyStringID(idx)); }
const char* SStringRes::AuctionString(int idx) const { return Id2String(AuctionStringID(idx)); }
const char* SStringRes::MailResString(int idx) const { return Id2String(MailResStringID(idx)); }
const char* SStringRes::MapResString(int idx) const { return Id2String(IdAt(kMapMsg, idx)); }
const char* SStringRes::GetSysMsgSenderName() const { return Id2String(kSysMsgSender); }
const char* SStringRes::FrdAppellationName(int idx) const { return Id2String(IdAt(kFrdAppellation, idx)); }
const char* SStringRes::DefFriendGroupName(int group) const { return Id2String(IdAt(kDefFriendGroup, group)); }
const char* SStringRes::MoneySubName(int idx) const { return Id2String(IdAt(kMoneyKind, idx)); }
const char* SStringRes::MapAreaName(int idx) const { return Id2String(IdAt(kMapArea, idx)); }
const char* SStringRes::ChatRoomName(int room) const { return Id2String(IdAt(kChatRoom, room)); }
const char* SStringRes::TimeUnitName(int idx) const { return Id2String(IdAt(kTimeUnit, idx)); }
const char* SStringRes::DataUnitName(int idx) const { return Id2String(IdAt(kDataUnit, idx)); }
const char* SStringRes::GetNpcElemAttrName(int a, int b) const {
    return Id2String(IdAt2(kNpcElemNames, a, b, 5, 5));
}
const char* SStringRes::GetNpcDebuffAttrName(int a, int b) const {
    return Id2String(IdAt2(kNpcDebuffNames, a, b, 6, 2));
}
const char* SStringRes::GetRankIncPic(int idx) const { return Id2String(IdAt(kRankIncPic, idx)); }
const char* SStringRes::GetProfPic(int idx) const { return Id2String(IdAt(kProfPic, idx)); }
const char* SStringRes::GetAppendAttrDesc(int idx) const { return Id2String(IdAt(kAppendAttr, idx)); }
const char* SStringRes::WeaponTypeName(int idx) const { return Id2String(IdAt(kWeaponType, idx)); }
// A sex too large for the list ends as "": the cast to long leaves it either large or negative,
// depending on the width of long, and IdAt refuses both.
const char* SStringRes::SexName(u32 sex) const { return Id2String(IdAt(kSex, static_cast<long>(sex))); }
const char* SStringRes::ProfName(u32 prof) const { return Id2String(IdAt(kProf, static_cast<long>(prof))); }
const char* SStringRes::LoginCode2Msg(u32 code) const {
    return Id2String(IdAt(kLoginCode, static_cast<long>(code)));
}
// This method and the two after it pass this object to OrNull, so a text found comes from this
// version's rows.
const char* SStringRes::GetItemPartName(int idx) const { return OrNull(kItemPart, this, idx); }
const char* SStringRes::DamageTypeName(int idx) const { return OrNull(kDamageType, this, idx); }
const char* SStringRes::DamageTypeNegativeName(int idx) const { return OrNull(kDamageTypeNeg, this, idx); }

// From here on the index picks the id, but the text comes from the calling core's table. With no
// such table the result is "" even when this object holds the row.
const char* SStringRes::GetRideBaseAttrName(int idx) const { return SIdToString(IdAt(kRideBaseAttr, idx)); }
const char* SStringRes::GetItemRangeAttrDesc(int idx) const { return SIdToString(IdAt(kItemRangeAttr, idx)); }
const char* SStringRes::GetInstLvName(int idx) const { return SIdToString(IdAt(kInstLv, idx)); }
const char* SStringRes::GetEquipMarkType(int idx) const { return SIdToString(IdAt(kEquipMark, idx)); }
const char* SStringRes::GetEquipSpecName(int idx) const { return SIdToString(IdAt(kEquipSpec, idx)); }
const char* SStringRes::GetDefSkillUseTypename(int idx) const { return SIdToString(IdAt(kDefSkillUse, idx)); }

const char* SIdToString(u32 id) {
    const SStringRes* res = SGetStringRes();
    // An id above 0x7FFFFFFF does not fit the int that Id2String takes, so it is refused before
    // the cast.
    if (!res || id == 0 || id > 0x7FFFFFFFu) return "";
    return res->Id2String(static_cast<int>(id));
}
