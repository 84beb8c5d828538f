// The placed actors' unique ids to pool slots in ascending id order, in one array: the frame walk goes over
// all of it 40 times a second, and tree nodes scattered over the heap made that walk a stream of cache misses.
// A removed entry stays as a hole (slot -1) until Compact, so that positions held by cursors stay good; the
// cursors are kept here because an insertion moves the entries behind it.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/base.h"

class SNpcIdIndex {
public:
    struct Entry {
        u32 id;
        i32 slot;  // -1: a hole
    };
    static constexpr u32 kEnd = ~0u;
    enum Cursor : u32 { kWalk, kSave, kCursors };

    u32 Size() const { return m_live; }
    bool Empty() const { return m_live == 0; }
    const Entry& At(u32 pos) const { return m_entries[pos]; }
    // One past the last position, holes counted.
    u32 End() const { return static_cast<u32>(m_entries.size()); }

    // The slot of a live id, else -1.
    i32 Find(u32 id) const {
        const u32 pos = Lower(id);
        return pos < m_entries.size() && m_entries[pos].id == id ? m_entries[pos].slot : -1;
    }
    bool Has(u32 id) const { return Find(id) >= 0; }

    // The first live position at or after pos, else kEnd.
    u32 NextLive(u32 pos) const {
        while (pos < m_entries.size() && m_entries[pos].slot < 0) ++pos;
        return pos < m_entries.size() ? pos : kEnd;
    }

    // Adds id (not live yet) for slot. Cursors on entries behind the new one move with them.
    void Insert(u32 id, i32 slot) {
        ++m_live;
        if (m_entries.empty() || id > m_entries.back().id) {
            m_entries.push_back({id, slot});
            return;
        }
        const u32 pos = Lower(id);
        if (m_entries[pos].id == id) {
            m_entries[pos].slot = slot;  // a hole of the same id comes back
            --m_holes;
            return;
        }
        m_entries.insert(m_entries.begin() + pos, Entry{id, slot});
        for (u32& c : m_cursors)
            if (c != kEnd && c >= pos) ++c;
    }

    // Removes the live entry at pos; a cursor on it moves to the next live one, as it would past a node taken
    // out of a list.
    void EraseAt(u32 pos) {
        m_entries[pos].slot = -1;
        --m_live;
        ++m_holes;
        for (u32& c : m_cursors)
            if (c == pos) c = NextLive(pos + 1);
    }
    // Removes id when it is live with that slot; true when it was.
    bool Erase(u32 id, i32 slot) {
        const u32 pos = Lower(id);
        if (pos >= m_entries.size() || m_entries[pos].id != id || m_entries[pos].slot != slot || slot < 0) return false;
        EraseAt(pos);
        return true;
    }

    u32& Cursor(Cursor c) { return m_cursors[c]; }

    // Drops the holes once they are many, keeping the cursors on their entries; not while a walk runs.
    void Compact() {
        if (m_cursors[kWalk] != kEnd || m_holes <= 32 || m_holes <= m_live / 4) return;
        u32 out = 0;
        for (u32 pos = 0; pos < m_entries.size(); ++pos) {
            for (u32& c : m_cursors)
                if (c == pos) c = out;
            if (m_entries[pos].slot >= 0) m_entries[out++] = m_entries[pos];
        }
        m_entries.resize(out);
        m_holes = 0;
    }

    void Clear() {
        m_entries.clear();
        m_live = m_holes = 0;
        for (u32& c : m_cursors) c = kEnd;
    }

    // Calls f(id, slot) for every live entry in ascending id order, until f returns true; true when it did.
    template <class F>
    bool Any(F&& f) const {
        for (const Entry& e : m_entries)
            if (e.slot >= 0 && f(e.id, e.slot)) return true;
        return false;
    }

private:
    u32 Lower(u32 id) const {
        return static_cast<u32>(std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                                 [](const Entry& e, u32 v) { return e.id < v; }) -
                                m_entries.begin());
    }

    std::vector<Entry> m_entries;
    u32 m_live = 0, m_holes = 0;
    u32 m_cursors[kCursors] = {kEnd, kEnd};
};
