// The read side of the premium shop (pages, rankings, recent purchases, exact lookups) and the player market
// of premium and money listings.
#include <cstdio>
#include <cstring>

#include "compress/compressor.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "platform/kernel.h"
#include "platform/uuid.h"
#include "script/script_helper.h"
#include "world/item/item_cfgs.h"
#include "world/item/wplayer_ibshop.h"
#include "world/player/player.h"

namespace {

// Page offsets are worked out in 64 bits and compared with this limit before they are narrowed to
// the i32 that the procedures take.
constexpr i64 kMaxI32 = 0x7FFFFFFF;
constexpr i32 kMarketSwitch = 6671;

// Read anew at each market request, so a change of the switch counts from the next request on. The
// answer handlers do not ask it, so a call already queued still finishes after the switch goes
// off.
u32 MarketOn() { return SGetCenterComShrData(kMarketSwitch) != 0 ? 1 : 0; }

// Turns the client's key into the bundle size of a premium listing. Without a configuration it
// gives 0, which the callers refuse along with every other value below 1.
i32 BuyIBType(i32 key) {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->GetBuyIBType(key) : 0;
}
i32 BuyMoneyType(i32 key) {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->GetBuyMoneyType(key) : 0;
}

// The absent value covers only a column the result does not have; v starts at 0 for a read that
// leaves it untouched.
i32 ReadInt(IProcResult* r, u32 row, u32 col, i32 absent = 0) {
    if (col >= r->GetColCount()) return absent;
    int v = 0;
    r->GetData(row, col, v);
    return v;
}

u32 ReadU32(IProcResult* r, u32 row, u32 col) {
    unsigned int v = 0;
    if (col < r->GetColCount()) r->GetData(row, col, v);
    return v;
}

void ReadText(IProcResult* r, u32 row, u32 col, char* out, u32 size) {
    // Clearing the whole buffer first makes a missing column read as an empty string.
    std::memset(out, 0, size);
    if (col < r->GetColCount()) r->GetData(row, col, out, size);
}

template <typename T>
void Put(u8* out, u32 at, T v) {
    // A copy instead of a pointer cast, because fields sit at odd offsets such as 59, 61 and 63.
    // The type T alone decides how many bytes go on the wire, so the calls that name it explicitly
    // fix the layout.
    std::memcpy(out + at, &v, sizeof v);
}

u16 PageCount(i64 total, i64 size) {
    if (total <= 0 || size <= 0) return 0;
    // Rounds up: 25 listings at 12 a page give (25 + 11) / 12 = 3 pages. The result is capped at
    // 65535 because the page header holds it in two bytes.
    const i64 n = (total + size - 1) / size;
    return static_cast<u16>(n > 0xFFFF ? 0xFFFF : n);
}

// A cell's decimal text as a 64-bit number (what the result's own numeric reads give), read in place; absent
// when the result has no such column, 0 for an empty cell.
i64 CellNum(IProcResult* r, u32 row, u32 col, u32 cols, i64 absent = 0) {
    if (col >= cols) return absent;
    const char* d = nullptr;
    const u32 n = r->GetData(row, col, d);
    // An empty cell gives 0 even when the caller passed another absent value, which applies to a
    // missing column only.
    if (!d || n == 0) return 0;
    u32 i = 0;
    const bool neg = d[0] == '-';
    if (neg || d[0] == '+') ++i;
    u64 v = 0;
    // Reads up to the first character that is not a digit and never past n, so the text needs no
    // terminator. The limit of 20 counts a sign too. For "-12" the loop starts at index 1, v goes
    // 1, then 12, and the function returns -12; "12.5" gives 12.
    for (; i < n && i < 20 && d[i] >= '0' && d[i] <= '9'; ++i) v = v * 10 + static_cast<u64>(d[i] - '0');
    return neg ? -static_cast<i64>(v) : static_cast<i64>(v);
}

void CellText(IProcResult* r, u32 row, u32 col, u32 cols, u8* out, u32 size) {
    if (col >= cols) return;
    const char* d = nullptr;
    u32 n = r->GetData(row, col, d);
    if (!d) return;
    // At most size - 1 bytes are copied and no terminator is written. The text ends in a zero only
    // because PutShopRecord clears the record beforehand.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, d, n);
}

// One shop item record from row `row`; the columns not listed stay off the wire.
void PutShopRecord(IProcResult* r, u32 row, u8* out, u32 now) {
    // The clearing is needed for more than missing columns: CellText relies on the zero bytes it
    // leaves behind each text.
    std::memset(out, 0, SWPlayerIBShopAgent::kRecordSize);
    const u32 cols = r->GetColCount();
    auto num = [&](u32 col, i64 absent = 0) { return CellNum(r, row, col, cols, absent); };
    Put<u32>(out, 0, static_cast<u32>(num(0)));
    CellText(r, row, 1, cols, out + 4, 32);
    // Columns 2 to 5 land at offsets 36, 40, 44 and 48. From here on the order follows the wire
    // offsets, not the column numbers, so a new field must be checked against both.
    for (u32 c = 2; c <= 5; ++c) Put<i32>(out, 36 + (c - 2) * 4, static_cast<i32>(num(c)));
    Put<u16>(out, 52, static_cast<u16>(num(6)));
    out[54] = static_cast<u8>(num(9));
    out[55] = static_cast<u8>(num(10));
    Put<u16>(out, 56, static_cast<u16>(num(7)));
    out[58] = static_cast<u8>(num(15));
    Put<u16>(out, 59, static_cast<u16>(num(16)));
    Put<u16>(out, 61, static_cast<u16>(num(19)));
    const u32 end = static_cast<u32>(num(12));
    // An end time of 0 goes out as 0xFFFFFFFF, a future one unchanged and one already reached as
    // 0. With now at 1000, 1500 stays 1500, while 1000 and 900 both become 0.
    Put<u32>(out, 63, end == 0 ? 0xFFFFFFFFu : end > now ? end : 0u);
    Put<u16>(out, 67, static_cast<u16>(num(20)));
    // A result without column 22 counts as 1 here, while a column that is present but empty still
    // gives 0.
    out[69] = static_cast<u8>(num(22, 1));
    CellText(r, row, 23, cols, out + 70, 32);
    // The last field fills the record exactly: 102 + 256 = 358 bytes, which is kRecordSize. Any
    // change of the layout has to change that constant too.
    CellText(r, row, 24, cols, out + 102, 256);
}

SLUUID NewOrder() {
    SUUID id;
    if (!SUUID::Generate(id)) return SLUUID();
    return SLUUID(id);
}

template <typename... V>
void CallCenter(const char* name, V... values) {
    u8 buf[1024];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    // The fold stops at the first value that does not fit, and then nothing is sent, so the center
    // does not receive a call with some of its arguments cut off.
    if (!(packer.PushVal(values) && ...)) return;
    SSendMsgToCenter(buf, head + packer.GetPackedSize());
}

const char* IBText(i32 idx) {
    SStringRes* res = SGetStringRes();
    return res ? SIdToString(res->IBStringID(idx)) : "";
}

// The compressor's worst case for the largest page, plus the two bytes in front.
constexpr u32 kInnerMax = 9 + SWPlayerIBShopAgent::kMaxPageSize * SWPlayerIBShopAgent::kRecordSize;
// With 108 rows the inner page is 9 + 108 x 358 = 38673 bytes, so this comes to 2 + 38673 + 2417 +
// 64 + 3 = 41159.
constexpr u32 kPackRoom = 2 + kInnerMax + kInnerMax / 16 + 64 + 3;

// A listing's answer: its owner and what the server took for the listing (context bytes 6..9, given back
// on a refusal); null when the owner is gone or the context is short.
SPlayer* ListingAnswer(SPlayer* p, IProcResult* r, u32& taken) {
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    // Ten bytes are the six of the context's head (4, op, player id) plus the four of the amount.
    // On a null return taken is not written, so callers must leave before they use it.
    if (len < 10 || !p || !ctx) return nullptr;
    std::memcpy(&taken, ctx + 6, 4);
    return p;
}

}  // namespace

// ---- pages ----

u32 SWPlayerIBShopAgent::BuildShopPage(IProcResult* r, u32 page, u32 pageSize, u8 p1, u8 kind, u8* out, u32 room) {
    const u32 rows = r->GetRowCount();
    if (rows > static_cast<u32>(kMaxPageSize)) return 0;
    // Nine header bytes and 358 for each row, so ten rows take 3589. The size is compared with the
    // room before the first byte is written.
    const u32 len = 9 + rows * kRecordSize;
    if (len > room) return 0;
    out[0] = 131;
    out[1] = 0;
    Put<u16>(out, 2, static_cast<u16>(page));
    // The procedure's return code carries the total number of matches, not just those in this
    // result. 250 matches at 108 a page give 3 pages.
    Put<u16>(out, 4, PageCount(r->GetRetCode(), pageSize));
    out[6] = static_cast<u8>(rows);
    out[7] = p1;
    out[8] = kind;
    // Taken once for the page, so that all rows are judged against the same moment.
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    for (u32 i = 0; i < rows; ++i) PutShopRecord(r, i, out + 9 + i * kRecordSize, now);
    return len;
}

u32 SWPlayerIBShopAgent::PackShopPage(ICompressor* c, const u8* inner, u32 len, u8* out, u32 room) {
    if (!c || room < 2 || len > kInnerMax) return 0;
    // The compressor does not bound its output: it writes into room for its worst case, and only a result
    // within the page limit is sent.
    static thread_local u8 scratch[kPackRoom];
    // n goes in as the space behind the two header bytes and comes back as the compressed length.
    u32 n = sizeof scratch - 2;
    if (!c->Compress(scratch + 2, n, inner, len, 0) || n > kMaxPacked || n + 2 > room) return 0;
    // These two bytes stay uncompressed in front of the data. The inner page starts with the same
    // pair, so the client finds it again after unpacking.
    out[0] = 131;
    out[1] = 0;
    std::memcpy(out + 2, scratch + 2, n);
    return n + 2;
}

void SWPlayerIBShopAgent::Search(i32 p1, i32 kind, i32 p3, i32 p4, u32 p5, i32 page, i32 pageSize, const char* name,
                                 const char* tmpl, u32) {
    // Values outside the ranges are dropped without an answer. The cast turns a negative kind into
    // a large number, so one comparison covers both ends.
    if (static_cast<u32>(kind) > 11 || pageSize < 1 || pageSize > kMaxPageSize) return;
    // The running operation is checked first, so a request refused for it does not renew the time
    // stamp.
    if (m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    SPlayer* p = Owner();
    // Shop pages count from 1: page 3 with 10 rows a page starts at offset 20. The 64-bit product
    // cannot overflow before it is checked.
    const i64 offset = (static_cast<i64>(page) - 1) * pageSize;
    if (!p || page < 1 || offset > kMaxI32) return SendOpResult(3);
    i32 t[4] = {-1, -1, -1, -1};
    // The template filter counts only when all four numbers are read. "5,1" fills two of them, so
    // all four go back to -1 and nothing of the partial text is used.
    if (!tmpl || std::sscanf(tmpl, "%d,%d,%d,%d", &t[0], &t[1], &t[2], &t[3]) != 4) t[0] = t[1] = t[2] = t[3] = -1;
    const char* filter = name ? name : "";
    const u32 word = p->GetAccountWord();
    const i32 v = p->GetTask().GetTmpVal(21);
    // Shifts the client's value down by one, so 0 becomes -1 and 1 becomes 0. The subtraction is
    // done unsigned because the smallest i32 would overflow in signed arithmetic.
    const i32 sort = static_cast<i32>(static_cast<u32>(p4) - 1u);
    const i32 asc = p5 == 0 ? 1 : 0;
    const i32 off = static_cast<i32>(offset);
    // The six-byte head and these four values make 22 bytes. OnSearch accepts exactly that length
    // and reads the values back at offsets 6, 10, 14 and 18, so order and types must match there.
    BeginCtx(SIBSCTX_SEARCH);
    PutCtx(static_cast<u32>(page));
    PutCtx(static_cast<u32>(kind));
    PutCtx(static_cast<u32>(p1));
    PutCtx(static_cast<u32>(pageSize));
    const int db = p->GetDBIndex();
    int queued = 0;
    // Kinds 0 and 6 use the grouped search, which is the one that takes the template filter. Kinds
    // 8 and 9 ignore name, template, sorting and offset. The rest share the plain search, where
    // kind 10 is passed as -1.
    switch (kind) {
        case 0:
            queued = SDBSearchIBShopGroup(word, v, filter, -1, -1, -1, t[0], t[1], t[2], t[3], p3, p1, 1, pageSize,
                                          off, sort, asc, m_ctx, m_ctxLen, db);
            break;
        case 6:
            queued = SDBSearchIBShopGroup(word, v, filter, 1, -1, 6, t[0], t[1], t[2], t[3], p3, p1, -1, pageSize,
                                          off, sort, asc, m_ctx, m_ctxLen, db);
            break;
        case 8:
            queued = SDBQueryIBShopStatRank(word, v, p1, 5, m_ctx, m_ctxLen, db);
            break;
        case 9:
            queued = SDBGetRecentIBRec(word, p1, 5, m_ctx, m_ctxLen, db);
            break;
        default:
            queued = SDBSearchIBShop(word, v, filter, 1, -1, kind == 10 ? -1 : kind, p3, p1, -1, pageSize, off,
                                     sort, asc, m_ctx, m_ctxLen, db);
            break;
    }
    if (!queued) return SendOpResult(3);
    // Set only once the call is queued. A refused call brings no answer, and nothing would then
    // clear the operation.
    m_op = SIBSOP_SEARCH;
}

void SWPlayerIBShopAgent::OnSearch(IProcResult* r) {
    // Cleared before any check, so that an answer dropped below cannot leave the agent busy for
    // good.
    m_op = SIBSOP_NONE;
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    if (len != 22) return;
    u32 page, kind, p1, size;
    std::memcpy(&page, ctx + 6, 4);
    std::memcpy(&kind, ctx + 10, 4);
    std::memcpy(&p1, ctx + 14, 4);
    std::memcpy(&size, ctx + 18, 4);
    if (r->GetExeCode() != 0 || r->GetRetCode() == -1) return SendOpResult(1);
    if (r->GetRowCount() > static_cast<u32>(kMaxPageSize)) return;
    static thread_local u8 inner[kInnerMax];
    static thread_local u8 packed[2 + kMaxPacked];
    const u32 n = BuildShopPage(r, page, size, static_cast<u8>(p1), static_cast<u8>(kind), inner, sizeof inner);
    const u32 m = n ? PackShopPage(SGetCompressor(), inner, n, packed, sizeof packed) : 0;
    // A length of 0 stands for rows that do not fit, a missing compressor or a compressed page
    // above the limit; the client gets the same code for all three.
    if (!m) return SendOpResult(1);
    SSendMsgToPlayer(m_owner, packed, static_cast<int>(m), 1);
    if (kind == 0) {
        // A promotion page is always followed by the sales ranking.
        m_lastOpTime = SGetMilliSecondes() - kSearchInterval;
        // This passes Search's own checks because the operation was cleared at the top and the
        // stamp was just set back by the interval. Kind 8 does not come through this branch again,
        // so the chain ends after one follow-up.
        Search(static_cast<i32>(p1), 8, -1, -1, 1, 1, 5, "", "", 0);
    }
}

void SWPlayerIBShopAgent::ExactSearch(i32 a1, i32 a2, i32 a3, i32 a4, i32 a5, i32 a6) {
    // An exact search neither looks at the operation in progress nor sets one, so it can run
    // beside another request. It does share the time stamp with the other searches.
    if (!ChkSearchOpTime()) return SendOpResult(1);
    SPlayer* p = Owner();
    if (!p) return SendOpResult(3);
    BeginCtx(SIBSCTX_EXACT);
    PutCtx(static_cast<u32>(a1));
    if (!SDBSearchIBShopExact(a2, a3, a4, a5, a6, a1, m_ctx, m_ctxLen, p->GetDBIndex())) SendOpResult(3);
}

void SWPlayerIBShopAgent::OnExact(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    if (len != 10) return;
    if (r->GetExeCode() != 0 || r->GetRetCode() == -1) return SendOpResult(1);
    const u32 rows = r->GetRowCount();
    // The buffer below holds ten records, so a larger result is dropped whole.
    if (rows > 10) return;
    u8 out[4 + 10 * kRecordSize];
    out[0] = 131;
    out[1] = 3;
    out[2] = static_cast<u8>(rows);
    // The first byte of a1 as ExactSearch stored it, handed back to the client. This answer goes
    // out uncompressed, unlike the shop page.
    out[3] = ctx[6];
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    for (u32 i = 0; i < rows; ++i) PutShopRecord(r, i, out + 4 + i * kRecordSize, now);
    SSendMsgToPlayer(m_owner, out, static_cast<int>(4 + rows * kRecordSize), 1);
}

// ---- the market ----

void SWPlayerIBShopAgent::SearchIB(i32 key, i32 page) {
    if (!MarketOn()) return;
    const i32 bundle = BuyIBType(key);
    SPlayer* p = Owner();
    // An unknown key is refused before the time check, so it does not use up the interval.
    if (bundle < 1 || !p) return SendOpResult(3);
    if (m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    // Market pages count from 0, unlike the shop's: page 2 starts at offset 24.
    if (page < 0 || static_cast<i64>(page) * kMarketPage > kMaxI32) return SendOpResult(3);
    BeginCtx(SIBSCTX_SEARCHDIAMOND);
    PutCtx(static_cast<u32>(page));
    PutCtx(static_cast<u32>(key));
    if (!SDBSearchDiamondSale(bundle, bundle, kMarketPage, page * kMarketPage, 0, 0, m_ctx, m_ctxLen,
                              p->GetDBIndex()))
        return SendOpResult(3);
    m_op = SIBSOP_SEARCHIB;
}

void SWPlayerIBShopAgent::SearchMoney(i32 key, i32 page) {
    if (!MarketOn()) return;
    const i32 bundle = BuyMoneyType(key);
    SPlayer* p = Owner();
    // As in SearchIB, a key without a bundle is answered before the stamp is touched.
    if (bundle < 1 || !p) return SendOpResult(3);
    if (m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    if (page < 0 || static_cast<i64>(page) * kMarketPage > kMaxI32) return SendOpResult(3);
    BeginCtx(SIBSCTX_SEARCHGOLD);
    PutCtx(static_cast<u32>(page));
    PutCtx(static_cast<u32>(key));
    if (!SDBSearchGoldSale(bundle, bundle, kMarketPage, page * kMarketPage, 0, 0, m_ctx, m_ctxLen, p->GetDBIndex()))
        return SendOpResult(3);
    m_op = SIBSOP_SEARCHMONEY;
}

void SWPlayerIBShopAgent::OnMarketPage(IProcResult* r, u8 sub) {
    m_op = SIBSOP_NONE;
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    // The head plus page and key, as both market searches write them. The two share this handler,
    // and sub tells the client which of the lists it gets.
    if (len != 14) return;
    SPlayer* p = Owner();
    if (!p) return;
    if (r->GetExeCode() != 0 || r->GetRetCode() == -1) return SendOpResult(3);
    u32 page, key;
    std::memcpy(&page, ctx + 6, 4);
    std::memcpy(&key, ctx + 10, 4);
    u32 rows = r->GetRowCount();
    // Surplus rows are cut off here, not refused; the buffer has room for 8 + 12 x 16 = 200 bytes.
    if (rows > static_cast<u32>(kMarketPage)) rows = kMarketPage;
    u8 out[8 + kMarketPage * kListingSize];
    out[0] = 131;
    out[1] = sub;
    Put<u16>(out, 2, static_cast<u16>(page));
    Put<u16>(out, 4, PageCount(r->GetRetCode(), kMarketPage));
    out[6] = static_cast<u8>(rows);
    out[7] = static_cast<u8>(key);
    const u32 me = p->GetAccountId();
    for (u32 i = 0; i < rows; ++i) {
        u8* rec = out + 8 + i * kListingSize;
        for (u32 c = 0; c < 3; ++c) Put<u32>(rec, c * 4, ReadU32(r, i, c));
        // The client learns only whether the listing is its own; the seller's account id is not
        // sent.
        Put<u32>(rec, 12, ReadU32(r, i, 3) == me ? 1u : 0u);
    }
    SSendMsgToPlayer(m_owner, out, static_cast<int>(8 + rows * kListingSize), 1);
}

void SWPlayerIBShopAgent::ReqSellIB(i32 key, i32 price) {
    if (!MarketOn()) return;
    if (m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    SPlayer* p = Owner();
    const i32 bundle = BuyIBType(key);
    if (!p || bundle < 1 || bundle > 99999 || price < 1 || price > 1999999999) return SendOpResult(3);
    // The fee is a twentieth of the price, rounded down: 1000 costs 50, of which 25 is passed on
    // to the procedure, and a price below 20 costs nothing.
    const i32 fee = price / 20;
    if (!p->Pay(fee, 174, 0)) return SendOpResult(2);
    BeginCtx(SIBSCTX_NEWDIAMONDSALE);
    // The fee travels with the call, so that the answer can give back exactly what was taken,
    // whatever the player has done since.
    PutCtx(static_cast<u32>(fee));
    char priceText[16];
    std::snprintf(priceText, sizeof priceText, "%d", price);
    if (!SDBNewDiamondSale(p->GetAccountId(), p->GetAccountWord(), p->GetName(), static_cast<u32>(bundle), 43200,
                           static_cast<u32>(price), fee / 2, static_cast<u32>(p->GetLevel()),
                           static_cast<u32>(p->GetProf()), p->GetIP(), 8, priceText, 1, NewOrder().Text(), m_ctx,
                           m_ctxLen, p->GetDBIndex())) {
        // No answer follows a call that was not queued, so the fee has to go back here.
        p->Earn(fee, 175, 0);
        return SendOpResult(3);
    }
    m_op = SIBSOP_SELLIB;
}

void SWPlayerIBShopAgent::OnNewDiamondSale(IProcResult* r) {
    m_op = SIBSOP_NONE;
    u32 fee = 0;
    SPlayer* p = ListingAnswer(Owner(), r, fee);
    if (!p) return;
    // Only return code 1 counts as listed; with any other the fee goes back before the client
    // hears of the refusal.
    if (r->GetExeCode() == 0 && r->GetRetCode() == 1) {
        SendOpResult(0);
        p->GetIBAgent().UpdateIB();
        return;
    }
    if (fee != 0) p->Earn(static_cast<i32>(fee), 175, 0);
    if (r->GetExeCode() != 0 || r->GetRetCode() == 0) SendOpResult(3);
    else if (r->GetRetCode() == 2) SendOpResult(5);
}

void SWPlayerIBShopAgent::ReqSellMoney(i32 key, i32 price) {
    if (!MarketOn()) return;
    SPlayer* p = Owner();
    const i32 bundle = BuyMoneyType(key);
    if (!p || bundle < 1 || price < 1) return SendOpResult(3);
    if (m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    // The fee is reckoned from the money offered, not from the price as in ReqSellIB.
    const i32 fee = bundle / 20;
    // Added in 64 bits so that a large bundle cannot wrap. Below this limit the sum fits the i32
    // that Pay takes.
    if (static_cast<i64>(bundle) + fee >= 2000000000) return SendOpResult(2);
    if (price > 99999) return SendOpResult(13);
    // The money on offer is taken together with the fee: a bundle of 10000 costs 10500 now. A
    // refusal, here or in OnNewGoldSale, returns the whole sum.
    const i32 taken = bundle + fee;
    if (!p->Pay(taken, 164, 0)) return SendOpResult(2);
    BeginCtx(SIBSCTX_NEWGOLDSALE);
    PutCtx(static_cast<u32>(taken));
    if (!SDBNewGoldSale(p->GetAccountId(), p->GetAccountWord(), p->GetName(), static_cast<u32>(bundle), 43200,
                        static_cast<u32>(price), fee / 2, m_ctx, m_ctxLen, p->GetDBIndex())) {
        p->Earn(taken, 165, 0);
        return SendOpResult(3);
    }
    m_op = SIBSOP_SELLMONEY;
}

void SWPlayerIBShopAgent::OnNewGoldSale(IProcResult* r) {
    m_op = SIBSOP_NONE;
    u32 taken = 0;
    SPlayer* p = ListingAnswer(Owner(), r, taken);
    if (!p) return;
    // Any return code but 0 is a success here, while OnNewDiamondSale accepts 1 alone.
    if (r->GetExeCode() == 0 && r->GetRetCode() != 0) return SendOpResult(0);
    if (taken != 0) p->Earn(static_cast<i32>(taken), 165, 0);
    SendOpResult(3);
}

void SWPlayerIBShopAgent::Unlock(u32 listingId) {
    SPlayer* p = Owner();
    if (!p) return;
    // Restarts the shared context buffer, so a caller must have copied out whatever it still
    // needs. The operation in progress is left as it is.
    BeginCtx(SIBSCTX_UNLOCKDIAMOND);
    PutCtx(listingId);
    SDBUnlockDiamondSale(static_cast<int>(listingId), p->GetUUIDStr(), m_ctx, m_ctxLen, p->GetDBIndex());
}

void SWPlayerIBShopAgent::ReqBuyIB(u32 listingId) {
    if (!MarketOn()) return;
    SPlayer* p = Owner();
    if (!p || m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    // Buying takes two calls. This one reserves the listing for the player; OnLockDiamond then
    // takes the money and queues the purchase, and OnWinDiamond finishes it. The listing id goes
    // along because the lock's answer needs it to go on or to unlock.
    BeginCtx(SIBSCTX_LOCKDIAMOND);
    PutCtx(listingId);
    if (!SDBLockDiamondSale(static_cast<int>(listingId), p->GetAccountId(), p->GetUUIDStr(), m_ctx, m_ctxLen,
                            p->GetDBIndex()))
        return SendOpResult(1);
    m_op = SIBSOP_LOCKIB;
}

void SWPlayerIBShopAgent::OnLockDiamond(IProcResult* r) {
    m_op = SIBSOP_NONE;
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    SPlayer* p = Owner();
    if (len != 10 || !p) return;
    u32 listing;
    std::memcpy(&listing, ctx + 6, 4);
    if (r->GetExeCode() != 0 || r->GetRetCode() == 0) return SendOpResult(3);
    if (r->GetRetCode() == 2) return SendOpResult(12);
    if (r->GetRetCode() != 1) return;
    // A lock answer without a row reads as price 0. From here on the listing is locked, so every
    // exit that does not queue the purchase has to unlock it.
    const i32 price = r->GetRowCount() > 0 ? ReadInt(r, 0, 0) : 0;
    if (price <= 0) {
        Unlock(listing);
        return SendOpResult(3);
    }
    // Nothing is bought unless the money was taken first.
    if (!p->Pay(price, 179, 0)) {
        Unlock(listing);
        return SendOpResult(2);
    }
    BeginCtx(SIBSCTX_WINDIAMOND);
    PutCtx(static_cast<u32>(price));
    if (!SDBWinDiamondSale(static_cast<int>(listing), p->GetUUIDStr(), p->GetAccountId(), p->GetAccountWord(),
                           p->GetName(), m_ctx, m_ctxLen, p->GetDBIndex())) {
        // The purchase was not queued and no answer will return the money, so it is undone at
        // once: first the payment, then the lock.
        p->Earn(price, 180, 0);
        Unlock(listing);
        return SendOpResult(3);
    }
    m_op = SIBSOP_BUYIB;
}

void SWPlayerIBShopAgent::OnWinDiamond(IProcResult* r) {
    m_op = SIBSOP_NONE;
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    SPlayer* p = Owner();
    if (len < 10 || !p) return;
    if (r->GetExeCode() == 0 && r->GetRetCode() == 1) {
        p->GetMails().SendNewmailNotify(0, IBText(18), IBText(20));
        SendOpResult(0);
        p->GetIBAgent().UpdateIB();
        // Sets the stamp back by the interval, so that a request sent right after the purchase is
        // not refused as too early.
        m_lastOpTime = SGetMilliSecondes() - kSearchInterval;
        char seller[257];
        ReadText(r, 0, 0, seller, sizeof seller);
        SLogicLogHelper::LogPlayerComEvent(m_owner, 177, ReadInt(r, 0, 1), ReadU32(r, 0, 2), 0, seller);
        // The seller's name comes from the first column and addresses the notice. The cast matters
        // because the array would otherwise be passed on as a plain char pointer, not a const one.
        CallCenter("CMailMgr:NotifyToPly", static_cast<const char*>(seller), IBText(18), 1u, IBText(22), 0u);
        return;
    }
    u32 price;
    std::memcpy(&price, ctx + 6, 4);
    if (price != 0) p->Earn(static_cast<i32>(price), 180, 0);
    // A failed execution is treated as return code 0, so its leftover return code is not read. The
    // price has already gone back at this point.
    const i32 ret = r->GetExeCode() != 0 ? 0 : r->GetRetCode();
    if (ret == 2) SendOpResult(11);
    else if (ret == 3 || ret == 0) SendOpResult(3);
    else if (ret == 4) SendOpResult(14);
}

void SWPlayerIBShopAgent::ReqBuyMoney(u32 listingId) {
    if (!MarketOn()) return;
    SPlayer* p = Owner();
    if (!p || m_op != SIBSOP_NONE || !ChkSearchOpTime()) return SendOpResult(1);
    // Unlike ReqBuyIB this is a single call without a lock, and nothing is taken from the player
    // here. The context therefore carries no amount, and OnWinGold has nothing to return on a
    // refusal.
    BeginCtx(SIBSCTX_WINGOLD);
    if (!SDBWinGoldSale(static_cast<int>(listingId), p->GetUUIDStr(), p->GetAccountId(), p->GetAccountWord(),
                        p->GetName(), static_cast<u32>(p->GetLevel()), static_cast<u32>(p->GetProf()), p->GetIP(), 8,
                        "", 1, NewOrder().Text(), m_ctx, m_ctxLen, p->GetDBIndex()))
        return SendOpResult(3);
    m_op = SIBSOP_BUYMONEY;
}

void SWPlayerIBShopAgent::OnWinGold(IProcResult* r) {
    m_op = SIBSOP_NONE;
    SPlayer* p = Owner();
    if (!p) return;
    const i32 ret = r->GetExeCode() != 0 ? 0 : r->GetRetCode();
    if (ret == 1) {
        p->GetMails().SendNewmailNotify(0, IBText(18), IBText(19));
        SendOpResult(0);
        p->GetIBAgent().UpdateIB();
        m_lastOpTime = SGetMilliSecondes() - kSearchInterval;
        char seller[257];
        ReadText(r, 0, 0, seller, sizeof seller);
        SLogicLogHelper::LogPlayerComEvent(m_owner, 176, ReadInt(r, 0, 1), ReadU32(r, 0, 2), 0, seller);
        // The seller's premium balance is refreshed through the center as well, a call that
        // OnWinDiamond does not make.
        CallCenter("CPlayerMgr:UpdateIB", static_cast<const char*>(seller));
        CallCenter("CMailMgr:NotifyToPly", static_cast<const char*>(seller), IBText(18), 1u, IBText(21), 0u);
        return;
    }
    // Translates the procedure's codes into the client's. An unknown code ends the operation
    // without an answer.
    switch (ret) {
        case 2:
            return SendOpResult(5);
        case 0:
        case 3:
            return SendOpResult(3);
        case 4:
            return SendOpResult(14);
        case 5:
            return SendOpResult(12);
        default:
            return;
    }
}
