/*
 * Moves packets between two processes through ring buffers in shared memory, one ring for each
 * direction. After setup, only the sending methods move m_write and only the receiving ones move
 * m_read, m_nextRead and m_pending, so a ring works without a lock as long as it has one sender
 * and one receiver at a time. Create lays out both rings and Open attaches to them with the
 * directions swapped; packets then travel through SendPak and RecvPak until Close.
 */
#include "platform/ipcstream.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/sharememory.h"

namespace {

constexpr u32 kHeader = 32;
// The header fields are plain u32 values accessed through atomic_ref, which must not demand a
// stricter alignment than u32 has.
static_assert(std::atomic_ref<u32>::required_alignment <= alignof(u32));

u32 Load(const u32& f, std::memory_order o = std::memory_order_acquire) {
    return std::atomic_ref<u32>(const_cast<u32&>(f)).load(o);
}
void Store(u32& f, u32 v, std::memory_order o = std::memory_order_release) { std::atomic_ref<u32>(f).store(v, o); }

// Equal positions mean empty, so a ring never holds more than cap - 1 bytes. With cap 100, write
// 10 and read 90 the ring holds 10 + 100 - 90 = 20.
u32 Used(u32 write, u32 read, u32 cap) { return write >= read ? write - read : write + cap - read; }

// name + suffix in a 256-byte buffer: the name cut to 255 characters, then the suffix as far as it fits.
void SegmentName(char (&out)[256], const char* name, const char* suffix) {
    snprintf(out, sizeof(out), "%.255s", name);
    size_t n = strlen(out);
    snprintf(out + n, sizeof(out) - n, "%s", suffix);
}

}  // namespace

i32 SIPCBuffer::Init(u32 total, u32 maxPacket) {
    if (static_cast<u64>(total) <= 2ULL * maxPacket + 36) return 0;
    // Layout: 32 header bytes, cap ring bytes, 4 spare bytes, then maxPacket bytes of tail. A
    // total of 1000 with maxPacket 100 gives cap 864 and a tail from 900 to 1000. The check above
    // makes cap larger than maxPacket, so the largest packet fits an empty ring.
    u32 cap = total - maxPacket - 36;
    Store(m_base, kHeader, std::memory_order_relaxed);
    Store(m_read, kHeader, std::memory_order_relaxed);
    Store(m_write, kHeader, std::memory_order_relaxed);
    Store(m_tail, kHeader + cap + 4, std::memory_order_relaxed);
    Store(m_nextRead, kHeader, std::memory_order_relaxed);
    Store(m_capacity, cap, std::memory_order_relaxed);
    Store(m_maxPacket, maxPacket, std::memory_order_relaxed);
    Store(m_pending, 0);
    return 1;
}

bool SIPCBuffer::GetShape(Shape& s) const {
    // The caller gets one copy of cap and max and calculates with that, since the header lies in
    // memory another process can write. The 64-bit sum below ensures that offsets built from them
    // fit in a u32.
    s.cap = Load(m_capacity, std::memory_order_relaxed);
    s.max = Load(m_maxPacket, std::memory_order_relaxed);
    return Load(m_base, std::memory_order_relaxed) == kHeader && s.cap > s.max &&
           static_cast<u64>(s.cap) + s.max + kHeader + 4 <= 0xFFFFFFFFu &&
           Load(m_tail, std::memory_order_relaxed) == kHeader + s.cap + 4;
}

i32 SIPCBuffer::Check(u64 segmentSize) const {
    Shape s;
    if (!GetShape(s) || static_cast<u64>(kHeader) + s.cap + 4 + s.max > segmentSize) return 0;
    u32 rel;
    return Pos(m_read, s, rel) && Pos(m_write, s, rel) && Pos(m_nextRead, s, rel) ? 1 : 0;
}

// Stored positions count from the start of the header; rel counts from the start of the ring. With
// cap 100 the valid offsets are 32 to 131, giving 0 to 99.
bool SIPCBuffer::Pos(const u32& field, const Shape& s, u32& rel) const {
    u32 off = Load(field);
    if (off < kHeader || off - kHeader >= s.cap) return false;
    rel = off - kHeader;
    return true;
}

u32 SIPCBuffer::GetEmptySize() const {
    Shape s;
    u32 w, r;
    if (!GetShape(s) || !Pos(m_write, s, w) || !Pos(m_read, s, r)) return 0;
    return s.cap - Used(w, r, s.cap) - 1;
}

u32 SIPCBuffer::GetDataSize() const {
    Shape s;
    u32 w, r;
    if (!GetShape(s) || !Pos(m_write, s, w) || !Pos(m_nextRead, s, r)) return 0;
    return Used(w, r, s.cap);
}

i32 SIPCBuffer::CanFill(u32 n) const {
    Shape s;
    return GetShape(s) && n <= s.max && n <= GetEmptySize() ? 1 : 0;
}

i32 SIPCBuffer::CanSuck(u32 n) const {
    Shape s;
    u32 w, r;
    if (!GetShape(s) || !Pos(m_write, s, w) || !Pos(m_read, s, r)) return 0;
    // Counts from m_read, so bytes handed out by the last Recv and not yet released are included;
    // GetDataSize counts from m_nextRead and leaves them out.
    return Used(w, r, s.cap) >= n ? 1 : 0;
}

u32 SIPCBuffer::CopyIn(const Shape& s, u32 write, u32 read, const void* data, u32 n) {
    u8* ring = Ring();
    u32 toEnd = s.cap - write;
    // The caller has already checked the free room, so with write below read the data cannot reach
    // the end. Data that exactly fills the rest takes the wrapping path and returns 0, never cap.
    // With cap 100, write 95 and n 10, five bytes go to the end, five to the start, and the result
    // is 5.
    if (write < read || n < toEnd) {
        memcpy(ring + write, data, n);
        return write + n;
    }
    memcpy(ring + write, data, toEnd);
    memcpy(ring, static_cast<const u8*>(data) + toEnd, n - toEnd);
    return n - toEnd;
}

i32 SIPCBuffer::Send(const void* data, u32 n) {
    Shape s;
    u32 w, r;
    if (!data || n == 0 || !GetShape(s) || n > s.max || !Pos(m_write, s, w) || !Pos(m_read, s, r)) return 0;
    if (n > s.cap - Used(w, r, s.cap) - 1) return 0;
    // The release store comes after the copy and pairs with the receiver's acquire load of
    // m_write: whoever sees the new position also sees the bytes.
    Store(m_write, kHeader + CopyIn(s, w, r, data, n));
    return 1;
}

i32 SIPCBuffer::SendPak(const void* body, u32 n) {
    Shape s;
    u32 w, r;
    if ((n != 0 && !body) || !GetShape(s) || s.max < 4 || n > s.max - 4 || !Pos(m_write, s, w) || !Pos(m_read, s, r))
        return 0;
    if (n + 4 > s.cap - Used(w, r, s.cap) - 1) return 0;
    // Prefix and body are both copied before the single store of m_write, so the receiver never
    // finds a prefix whose body is still missing.
    w = CopyIn(s, w, r, &n, 4);
    if (n) w = CopyIn(s, w, r, body, n);
    Store(m_write, kHeader + w);
    return 1;
}

u8* SIPCBuffer::PreFillEmpty(u32& length) {
    length = 0;
    Shape s;
    u32 w, r;
    if (!GetShape(s) || !Pos(m_write, s, w) || !Pos(m_read, s, r)) return nullptr;
    // Only the unbroken stretch from w is offered. With r at 0 one byte less is given, since
    // filling to the end would wrap w onto r and make a full ring look empty: cap 100 and w 90
    // give 9 bytes for r 0, but 10 for r 20.
    u32 n = w < r ? r - w - 1 : s.cap - w - (r == 0 ? 1 : 0);
    if (n == 0) return nullptr;
    length = n;
    return Ring() + w;
}

i32 SIPCBuffer::EndFillEmpty(u32 n) {
    Shape s;
    u32 w, r;
    if (!GetShape(s) || !Pos(m_write, s, w) || !Pos(m_read, s, r)) return 0;
    if (n > s.cap - w || n > s.cap - Used(w, r, s.cap) - 1) return 0;
    w += n;
    if (w == s.cap) w = 0;
    Store(m_write, kHeader + w);
    return 1;
}

u8* SIPCBuffer::Recv(u32 n) {
    Shape s;
    u32 r, w;
    if (n == 0 || !GetShape(s) || n > s.max || !Pos(m_nextRead, s, r)) return nullptr;
    // Releases what the previous call handed out, even if this call then returns null. The new
    // block stays protected from the sender, because only m_nextRead moves past it until the next
    // call.
    Store(m_read, kHeader + r);
    if (!Pos(m_write, s, w) || Used(w, r, s.cap) < n) return nullptr;
    u8* ring = Ring();
    u32 toEnd = s.cap - r;
    // A block that reaches the end is joined in the tail area so the caller gets one contiguous
    // piece. With cap 100, r 95, w 10 and n 8, five bytes come from the end and three from the
    // start, and m_nextRead becomes position 3. n is at most s.max, the size of the tail.
    if (w < r && n >= toEnd) {
        u8* tail = ring + s.cap + 4;
        memcpy(tail, ring + r, toEnd);
        memcpy(tail + toEnd, ring, n - toEnd);
        Store(m_nextRead, kHeader + (n - toEnd), std::memory_order_relaxed);
        return tail;
    }
    Store(m_nextRead, kHeader + r + n, std::memory_order_relaxed);
    return ring + r;
}

u8* SIPCBuffer::RecvPak(u32& length) {
    length = 0;
    u32 pending = Load(m_pending, std::memory_order_relaxed);
    // A packet takes two successful reads: this call stores the length in m_pending and returns
    // null, and a later call returns the body. Null therefore does not mean that the ring is
    // empty.
    if (pending == 0) {
        u8* head = Recv(4);
        if (head) {
            memcpy(&pending, head, 4);
            Store(m_pending, pending, std::memory_order_relaxed);
        }
        return nullptr;
    }
    // A length above the packet limit is refused by Recv on every call, so m_pending keeps it
    // until TakeOversized clears it.
    u8* body = Recv(pending);
    if (!body) return nullptr;
    length = pending;
    Store(m_pending, 0, std::memory_order_relaxed);
    return body;
}

u8* SIPCBuffer::PreSuckData(u32& length) {
    length = 0;
    Shape s;
    u32 r, w;
    if (!GetShape(s) || !Pos(m_read, s, r) || !Pos(m_write, s, w)) return nullptr;
    u32 n = w >= r ? w - r : s.cap - r;
    if (n == 0) return nullptr;
    length = n;
    return Ring() + r;
}

i32 SIPCBuffer::EndSuckData(u32 n) {
    Shape s;
    u32 r, w;
    if (!GetShape(s) || !Pos(m_read, s, r) || !Pos(m_write, s, w)) return 0;
    if (n > s.cap - r || n > Used(w, r, s.cap)) return 0;
    r += n;
    if (r == s.cap) r = 0;
    // Both read positions move together, so a later Recv continues after the bytes taken here.
    Store(m_nextRead, kHeader + r, std::memory_order_relaxed);
    Store(m_read, kHeader + r);
    return 1;
}

i32 SIPCBuffer::IsBroken() const {
    return Load(m_pending, std::memory_order_relaxed) > Load(m_maxPacket, std::memory_order_relaxed) ? 1 : 0;
}

u32 SIPCBuffer::TakeOversized() {
    u32 pending = Load(m_pending, std::memory_order_relaxed);
    if (pending <= Load(m_maxPacket, std::memory_order_relaxed)) return 0;
    Store(m_pending, 0, std::memory_order_relaxed);
    return pending;
}

u32 SIPCBuffer::Skip(u32 n) {
    Shape s;
    u32 r, w;
    if (n == 0 || !GetShape(s) || !Pos(m_nextRead, s, r)) return 0;
    // What the last Recv handed out is released first, as Recv itself does.
    Store(m_read, kHeader + r);
    if (!Pos(m_write, s, w)) return 0;
    u32 used = Used(w, r, s.cap);
    u32 k = n < used ? n : used;
    // The sum is made in 64 bits because r + k can exceed a u32 in a very large ring. With cap
    // 100, r 95 and k 10 the new position is 5.
    r = static_cast<u32>((static_cast<u64>(r) + k) % s.cap);
    Store(m_nextRead, kHeader + r, std::memory_order_relaxed);
    Store(m_read, kHeader + r);
    return k;
}

SIPCBuffer* SInitIPCBuffer(void* memory, u32 total, u32 maxPacket) {
    if (!memory || total < sizeof(SIPCBuffer)) return nullptr;
    // Clearing the header first means that a refused Init leaves m_base at 0, which GetShape
    // rejects.
    memset(memory, 0, sizeof(SIPCBuffer));
    SIPCBuffer* b = static_cast<SIPCBuffer*>(memory);
    return b->Init(total, maxPacket) ? b : nullptr;
}

SIPCBuffer* SGetIPCBuffer(void* memory) { return static_cast<SIPCBuffer*>(memory); }

i32 SIPCStream::Create(const char* name, u32 size, u32 maxPacket) {
    if (!name) return 0;
    Close();
    char rd[256], wr[256];
    SegmentName(rd, name, "_RD");
    SegmentName(wr, name, "_WR");
    m_rdId = SShmCreate(rd, size);
    m_ownRd = m_rdId >= 0;
    m_wrId = SShmCreate(wr, size);
    m_ownWr = m_wrId >= 0;
    void* rdMem = SShmMap(m_rdId);
    void* wrMem = SShmMap(m_wrId);
    m_readBuf = SInitIPCBuffer(rdMem, size, maxPacket);
    m_writeBuf = SInitIPCBuffer(wrMem, size, maxPacket);
    if (!m_readBuf || !m_writeBuf) {
        // Close unmaps through the buffer pointers; keep the raw mappings for it.
        m_readBuf = static_cast<SIPCBuffer*>(rdMem);
        m_writeBuf = static_cast<SIPCBuffer*>(wrMem);
        Close();
        return 0;
    }
    return 1;
}

i32 SIPCStream::Open(const char* name) {
    if (!name) return 0;
    Close();
    char rd[256], wr[256];
    SegmentName(rd, name, "_RD");
    SegmentName(wr, name, "_WR");
    m_rdId = SShmOpen(rd);
    m_wrId = SShmOpen(wr);
    // Crossed on purpose: the creator reads from "_RD" and writes to "_WR", so this side writes to
    // "_RD" and reads from "_WR".
    m_writeBuf = static_cast<SIPCBuffer*>(SShmMap(m_rdId));
    m_readBuf = static_cast<SIPCBuffer*>(SShmMap(m_wrId));
    if (!m_writeBuf || !m_readBuf || !m_writeBuf->Check(SShmSize(m_rdId)) || !m_readBuf->Check(SShmSize(m_wrId))) {
        Close();
        return 0;
    }
    return 1;
}

i32 SIPCStream::SendPak(const void* body, u32 n) { return m_writeBuf ? m_writeBuf->SendPak(body, n) : 0; }

u8* SIPCStream::RecvPak(u32& length) {
    length = 0;
    if (!m_readBuf) return nullptr;
    // The rest of an oversized body must be gone before the next prefix is read, or body bytes
    // would be taken for a length.
    if (m_skipLeft) {
        m_skipLeft -= m_readBuf->Skip(m_skipLeft);
        if (m_skipLeft) return nullptr;
    }
    u8* body = m_readBuf->RecvPak(length);
    if (!body) {
        if (u32 n = m_readBuf->TakeOversized()) {
            m_skipped = n;
            // Drops what has already arrived and remembers the rest: with n 5000 and 3000 bytes
            // present, m_skipLeft becomes 2000 and later calls work it off. TakeSkipped reports
            // the full 5000 once.
            m_skipLeft = n - m_readBuf->Skip(n);
        }
    }
    return body;
}

u32 SIPCStream::TakeSkipped() {
    u32 n = m_skipped;
    m_skipped = 0;
    return n;
}

i32 SIPCStream::IsBroken() const { return m_readBuf ? m_readBuf->IsBroken() : 0; }

void SIPCStream::Close() {
    if (m_writeBuf) SShmUnmap(m_writeBuf);
    if (m_readBuf) SShmUnmap(m_readBuf);
    m_writeBuf = nullptr;
    m_readBuf = nullptr;
    // Only segments this object created are closed by id; after Open both flags are 0, so that
    // side just unmaps.
    if (m_ownWr) SShmClose(m_wrId);
    if (m_ownRd) SShmClose(m_rdId);
    m_ownWr = m_ownRd = 0;
    m_wrId = m_rdId = -1;
    m_skipLeft = m_skipped = 0;
}
