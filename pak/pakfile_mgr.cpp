/*
 * Finds content files in update paks and base paks and merges new content into them. Init opens
 * the paks named by the package list and publishes them in one step; FindFile searches them and
 * hands out counted entries, which CloseFile takes back. Merging and Uninit wait for these counts
 * to reach zero before an archive is changed or closed. Where locks nest, the order is
 * m_combineLock, then m_lock, then the pak's own lock. The rest forms hashed names for mini files
 * and download descriptions and hands download requests to the downloader.
 */
#include "pak/pakfile_mgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pak/pak_downloader.h"
#include "pak/pak_mini.h"
#include "pak/pak_operations.h"
#include "pak/pakfile.h"
#include "platform/content_file.h"
#include "platform/file.h"
#include "platform/tab.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/utility.h"
#include "platform/wrguard.h"

// One open pak: its formed name, its archive handle and its own lock. Entries opened from it are counted so
// that a merge or a swap waits until they are closed.
struct SPakfileMgr::SPakSlot {
    u32 number = 0;  // update paks only
    std::string path;
    SPAKArchive* archive = nullptr;
    // Held for reading while an entry is opened or the archive is queried, for writing while the
    // archive is merged into or exchanged.
    SWRLock lock;
    // Raised by FindIn and lowered by CloseFile. An open entry belongs to the archive handle it
    // was opened from, so that handle may be replaced only at zero.
    std::atomic<i32> openEntries{0};
};

// Owns its slots and their archives. Updates are searched from the front, so a file in a later
// update pak hides the same file in earlier ones and in the base paks.
struct SPakfileMgr::Tables {
    std::list<SPakSlot*> updates;              // newest first
    std::map<std::string, SPakSlot*> bases;    // byte-wise name order
};

namespace {

constexpr i32 kGuardTries = 1000;
constexpr u32 kRetryMs = 100;
constexpr size_t kPathMax = 256;

// Does not own the manager; the manager's destructor clears the pointer if it still points to that
// manager.
std::atomic<IPakfileMgr*> g_manager{nullptr};

// An entry handed out by FindFile: the pak layer's handle and the pak it was opened from.
struct SPakEntry {
    SPAKFileHandle* file;
    SPakfileMgr::SPakSlot* slot;
};

bool Exists(const char* path) { return path && *path && SDirIsExist(path); }

u64 DiskSize(const char* path) {
    // A negative length counts as 0, so it cannot spoil the sums made in CombinePak.
    i64 n = SFileGetFileLength(path);
    return n > 0 ? static_cast<u64>(n) : 0;
}

// Turns each backslash into a forward slash; a null path gives an empty string.
std::string Backslashes(const char* path) {
    std::string p(path ? path : "");
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Formats into a 256-byte buffer; false when the result would not fit.
template <class... A>
bool Form(char* out, const char* fmt, A... args) {
    int n = snprintf(out, kPathMax, fmt, args...);
    // snprintf returns the wanted length without the closing zero, so 255 still fits and 256 does
    // not. The buffer is emptied then, so that a cut name is not taken for another file's.
    if (n < 0 || static_cast<size_t>(n) >= kPathMax) {
        out[0] = 0;
        return false;
    }
    return true;
}

// Tries an archive operation until it gives a handle or kRetryMs have passed, yielding between attempts.
template <class F>
SPAKArchive* Retry(F attempt) {
    u32 start = SGetMilliSecondes();
    for (;;) {
        // Reset for each attempt, so a value left by a failed one is not taken for a handle. The
        // time is checked after the attempt, so at least one is made.
        SPAKArchive* ar = nullptr;
        if (attempt(&ar) && ar) return ar;
        if (SGetMilliSecondes() - start >= kRetryMs) return nullptr;
        SThreadYield();
    }
}

SPAKArchive* OpenPak(const char* path, SPAKFILE_MGR_MODE mode) {
    SPAKArchive* ar = nullptr;
    // Write mode goes through the create call because MergeInto later combines straight into this
    // handle. SPAK_OPEN_EXISTING asks for a pak that is already there, which the probing in
    // ApplyList relies on to find its end.
    u32 ok = mode == SPAKFILE_MGR_WRITE ? SPakCreateArchiveEx(path, SPAK_OPEN_EXISTING, 0, &ar)
                                        : SPakOpenArchive(path, 0, 0, &ar);
    return ok ? ar : nullptr;
}

// Reads the package list line by line: lines end at LF; one of more than 511 characters ends the reading.
class ListReader {
public:
    explicit ListReader(std::string text) : m_text(std::move(text)) {}
    bool Next(std::string& line) {
        if (m_end || m_pos >= m_text.size()) return false;
        size_t lf = m_text.find('\n', m_pos);
        size_t stop = lf == std::string::npos ? m_text.size() : lf;
        if (stop - m_pos > 511) {
            // Ends the reader for good: later calls also fail, so the sections after an overlong
            // line are not found.
            m_end = true;
            return false;
        }
        // A CR before the LF stays in the line and is left to the callers to remove.
        line.assign(m_text, m_pos, stop - m_pos);
        m_pos = lf == std::string::npos ? m_text.size() : lf + 1;
        return true;
    }
    // Searches forward only and matches the name anywhere in a line, so sections must stand in the
    // order they are asked for. A hit leaves the reader on the line after it; a miss uses up the
    // rest of the text.
    bool Find(const char* section) {
        std::string line;
        while (Next(line))
            if (line.find(section) != std::string::npos) return true;
        return false;
    }

private:
    std::string m_text;
    size_t m_pos = 0;
    bool m_end = false;
};

// A one-line value: each CR or LF among the last two characters ends it there.
void CutLineEnd(std::string& v) {
    // Looks at the last two characters only. For "ab" followed by a CR the scan starts at index 1,
    // finds the CR at 2 and cuts there, leaving "ab".
    size_t from = v.size() > 2 ? v.size() - 2 : 0;
    for (size_t i = from; i < v.size(); ++i) {
        if (v[i] == '\r' || v[i] == '\n') {
            v.resize(i);
            return;
        }
    }
}

// True only when an empty line closed the list; false when the text ran out, with the entries read
// so far kept in out.
bool ReadList(ListReader& r, std::list<std::string>& out) {
    std::string line;
    while (r.Next(line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return true;
        out.push_back(line);
    }
    return false;
}

std::string ReadDiskText(const char* path) {
    char* text = nullptr;
    u32 size = 0;
    // The block becomes this function's to free. A failed read gives an empty string, the same as
    // an empty file.
    if (!SContentFileReadDisk(path, &text, &size)) return std::string();
    std::string s(text, size);
    delete[] text;
    return s;
}

}  // namespace

// ---------------------------------------------------------------- paths and the package list

u32 SPakPathFormat(const char* in, char* out, u32 stripSlash) {
    // out must have room for strlen(in) + 3 bytes: the leading "./" and the closing zero.
    if (!in || !out) return 0;
    char* o = out;
    *o++ = '.';
    *o++ = '/';
    const char* p = in;
    // Drops one leading dot and one leading slash, as "./" is already written: "a", "/a" and "./a"
    // all give "./a".
    if (*p == '.') ++p;
    if (*p == '/' || *p == '\\') ++p;
    for (; *p; ++p) {
        char c = *p;
        // Line ends are dropped so that a raw line of the package list can be passed in.
        if (c == '\r' || c == '\n') continue;
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        *o++ = c;
    }
    // Looking one back is valid even for an empty input, since "./" was written first; that input
    // then gives ".".
    if (stripSlash && o[-1] == '/') --o;
    *o = 0;
    return 1;
}

// out must not be null and is left empty on each failure.
u32 SPakPathFormat256(const char* in, char out[256], u32 stripSlash) {
    out[0] = 0;
    if (!in) return 0;
    size_t len = strlen(in);
    // Counts the leading "./" and the closing zero: up to 253 characters are formatted straight
    // into out.
    if (len + 3 <= kPathMax) return SPakPathFormat(in, out, stripSlash);
    // Long inputs may still fit once CR and LF are dropped.
    std::string tmp(len + 3, '\0');
    SPakPathFormat(in, &tmp[0], stripSlash);
    size_t n = strlen(tmp.c_str());
    if (n >= kPathMax) return 0;
    memcpy(out, tmp.c_str(), n + 1);
    return 1;
}

u32 SPakFileListParser(const char* listPath, SPAK_LIST_FILE_INFO& info) {
    if (!listPath) return 0;
    // Opened only to tell a list that cannot be opened, which gives 0, from an empty one, which
    // gives 1; ReadDiskText answers both with an empty string.
    i32 fd = SFileOpen(listPath, SFILE_READ);
    if (fd < 0) return 0;
    SFileClose(fd);
    std::string text = ReadDiskText(listPath);
    SPakFileListParseText(text.data(), text.size(), listPath, info);
    return 1;
}

void SPakFileListParseText(const char* text, size_t len, const char* listPath, SPAK_LIST_FILE_INFO& info) {
    // Sections are read in a fixed order and the first one missing ends the parsing. What was
    // filled before stays; later fields keep the values the caller put there.
    ListReader r(std::string(text ? text : "", text ? len : 0));
    std::string line;

    if (!r.Find("[PakDir]") || !r.Next(line)) return;
    char dir[kPathMax];
    if (!SPakPathFormat256(line.c_str(), dir, 1)) return;
    std::string list(listPath ? listPath : "");
    // The pak folder is relative to the list's own folder. With the line "paks", the list
    // "./package.ini" gives "./paks" and the list "./cfg/package.ini" gives "./cfg/./paks".
    size_t slash = list.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : list.substr(0, slash);
    if (slash == std::string::npos || folder == ".")
        info.pakDir = dir;
    else
        info.pakDir = folder + "/" + dir;

    if (!r.Find("[PakUpdateNamePerfix]") || !r.Next(line)) return;
    CutLineEnd(line);
    info.updatePrefix = line;
    if (!r.Find("[AutoDownload]") || !r.Next(line)) return;
    CutLineEnd(line);
    info.downloadInfoDir = line;
    if (!r.Find("[AutoDownloadDir]") || !r.Next(line)) return;
    CutLineEnd(line);
    info.downloaderDir = line;
    if (!r.Find("[Paks]")) return;
    if (!ReadList(r, info.paks)) return;
    if (!r.Find("[Local]") || !r.Next(line)) return;
    CutLineEnd(line);
    // Text that does not start with a number gives 0, which turns local files first off.
    info.local = static_cast<u32>(strtol(line.c_str(), nullptr, 10));
    if (!r.Find("[OnlyInPak]")) return;
    // The result does not matter here: the last section may end with the text instead of an empty
    // line.
    ReadList(r, info.onlyInPak);
}

// Takes the path's first folder, dropping each dot together with the character after it:
// "./data/x.ini" gives "data". out needs 256 bytes; a path that starts with a slash gives an empty
// folder.
void SPakfileMgr::MiniFolder(const char* path, char* out) {
    size_t o = 0;
    size_t used = 0;
    for (const char* p = path; *p && *p != '/' && *p != '\\' && used < 255;) {
        if (*p == '.') {
            // A dot at the very end advances by one only, so that the loop does not step over the
            // closing zero.
            used += p[1] ? 2 : 1;
            p += p[1] ? 2 : 1;
            continue;
        }
        out[o++] = *p++;
        ++used;
    }
    out[o] = 0;
}

u32 SPakfileMgr::FormMiniName(const char* path, char* out) const {
    out[0] = 0;
    if (!path || !*path) return 0;
    std::string p = Backslashes(path);
    char norm[kPathMax];
    if (!SPakPathFormat256(p.c_str(), norm, 0)) return 0;
    char folder[kPathMax];
    // The folder is cut from the path before normalising and keeps its letter case, while the
    // codes come from the lower-case form. "./data/a.ini" thus becomes "data/", the three codes
    // joined by underscores, and ".ssk".
    MiniFolder(p.c_str(), folder);
    u32 a, b, c;
    SFileNameToPakHashCodes(norm, a, b, c);
    return Form(out, "%s/%u_%u_%u.ssk", folder, a, b, c) ? 1 : 0;
}

u32 SPakfileMgr::FormDescName(const char* path, char* out) const {
    out[0] = 0;
    if (!path || !*path) return 0;
    char norm[kPathMax];
    if (!SPakPathFormat256(Backslashes(path).c_str(), norm, 0)) return 0;
    u32 a, b, c;
    SFileNameToPakHashCodes(norm, a, b, c);
    std::string dir;
    {
        // Only the copy is made under the lock. The cast is needed because the guard takes a
        // non-const lock in a const method.
        SReadGuard g(const_cast<SWRLock*>(&m_lock), kGuardTries);
        dir = m_downloadInfoDir;
    }
    return Form(out, "%s/%u_%u_%u.shw", dir.c_str(), a, b, c) ? 1 : 0;
}

std::string SPakfileMgr::GetPakDir() const {
    SReadGuard g(const_cast<SWRLock*>(&m_lock), kGuardTries);
    return m_pakDir;
}

// ---------------------------------------------------------------- life cycle

SPakfileMgr::SPakfileMgr() = default;

SPakfileMgr::~SPakfileMgr() {
    Uninit();
    // Clears the global pointer only if it is still this manager, so that destroying a replaced
    // one does not unset its successor.
    if (g_manager.load() == this) g_manager.store(nullptr);
}

// Fills tables that no other thread can see yet, so no lock is held while the archives are opened.
u32 SPakfileMgr::ApplyList(const char* listPath, SPAKFILE_MGR_MODE mode, Tables& t, SPAK_LIST_FILE_INFO& info) {
    // The parser leaves fields of unreached sections alone, so this one needs a start value.
    info.local = 0;
    SPakFileListParser(listPath, info);
    char name[kPathMax];
    // Update paks are numbered from 0 without gaps: with 0, 1 and 3 on disk the probing stops at 2
    // and 3 is not opened. Pushing to the front leaves the highest number first, which FindFile
    // and AddUpdatePak depend on.
    for (u32 n = 0;; ++n) {
        if (!Form(name, "%s/%s%d.vqx", info.pakDir.c_str(), info.updatePrefix.c_str(), static_cast<i32>(n))) break;
        SPAKArchive* ar = OpenPak(name, mode);
        if (!ar) break;
        SPakSlot* s = new SPakSlot;
        s->number = n;
        s->path = name;
        s->archive = ar;
        t.updates.push_front(s);
    }
    for (const std::string& pak : info.paks) {
        if (!Form(name, "%s/%s", info.pakDir.c_str(), pak.c_str())) continue;
        SPAKArchive* ar = OpenPak(name, mode);
        // A base pak that cannot be opened is skipped, unlike an update pak, where it ends the
        // search.
        if (!ar) continue;
        // The lookup makes an empty place for a new name. For a name listed twice the earlier
        // archive is closed and the later handle takes its place.
        SPakSlot*& s = t.bases[name];
        if (s) {
            SPakCloseArchive(s->archive);
            delete s;
        }
        s = new SPakSlot;
        s->path = name;
        s->archive = ar;
    }
    return 1;
}

u32 SPakfileMgr::Init(const char* listPath, SPAKFILE_MGR_MODE mode, const char* downloadArg) {
    if (!listPath) return 0;
    char list[kPathMax];
    if (!SPakPathFormat256(listPath, list, 0) || !Exists(list)) return 0;
    {
        SReadGuard g(&m_lock, kGuardTries);
        // An early look that spares opening the paks in vain; the check that decides is made below
        // under the write lock.
        if (m_init) return 0;
    }
    // Built before the write lock is taken, so that opening archives does not hold up other
    // threads.
    Tables* t = new Tables;
    SPAK_LIST_FILE_INFO info;
    ApplyList(list, mode, *t, info);
    {
        SWriteGuard g(&m_lock, kGuardTries);
        if (m_init) {  // another Init won the race
            for (SPakSlot* s : t->updates) {
                SPakCloseArchive(s->archive);
                delete s;
            }
            for (auto& kv : t->bases) {
                SPakCloseArchive(kv.second->archive);
                delete kv.second;
            }
            delete t;
            return 0;
        }
        m_mode = mode;
        m_pakDir = info.pakDir;
        m_updatePrefix = info.updatePrefix;
        m_downloadInfoDir = info.downloadInfoDir;
        m_downloaderDir = info.downloaderDir;
        m_filters = info.onlyInPak;
        m_localFirst.store(info.local, std::memory_order_release);
        m_tables = t;
        m_init = 1;
        // Made last, because the downloader is given this manager and may need its folders and
        // tables. Without an argument or a downloader folder there is none, and DownloadFile gives
        // 0.
        if (downloadArg && *downloadArg && !m_downloaderDir.empty()) {
            m_downloader = new SPakDownloader(this);
            m_downloader->Init(m_downloaderDir.c_str(), downloadArg);
        }
    }
    return 1;
}

// Must not be called by a thread that still has an entry open, since it waits until the count is
// zero. Without a completed Init it returns at once.
void SPakfileMgr::Uninit() {
    // New lookups find nothing from here on; the ones in progress and every open entry are waited for.
    m_closing.store(1, std::memory_order_release);
    for (;;) {
        {
            SWriteGuard g(&m_lock, kGuardTries);
            if (!m_init) break;
            // Zero seen under the write lock stays zero, because FindIn raises the count only
            // while m_lock is held for reading.
            if (m_openEntries.load(std::memory_order_acquire) == 0) {
                if (m_downloader) {
                    m_downloader->Unit();
                    delete m_downloader;
                    m_downloader = nullptr;
                }
                for (SPakSlot* s : m_tables->updates) {
                    SPakCloseArchive(s->archive);
                    delete s;
                }
                for (auto& kv : m_tables->bases) {
                    SPakCloseArchive(kv.second->archive);
                    delete kv.second;
                }
                delete m_tables;
                m_tables = nullptr;
                m_init = 0;
                break;
            }
        }
        // Outside the guard's block, so that lookups in progress can take the lock and finish.
        SThreadYield();
    }
    // Lowered again so that a later Init can serve lookups.
    m_closing.store(0, std::memory_order_release);
}

// ---------------------------------------------------------------- lookups

u32 SPakfileMgr::FindIn(SPakSlot* slot, const SPAK_FILE_HASH_CODES& codes, void** entry, u32 privateDescriptor) {
    // The caller holds m_lock for reading, which keeps the slot alive; this lock keeps its archive
    // from being exchanged during the call.
    SReadGuard g(&slot->lock, kGuardTries);
    // A null entry only asks whether the file is there: nothing is opened, counted or to be
    // closed.
    if (!entry) return SPakHasFileByCodes(slot->archive, &codes);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileByCodes(slot->archive, &codes, &f, privateDescriptor) || !f) return 0;
    // Belongs to the caller until it is passed to CloseFile, which deletes it.
    SPakEntry* e = new SPakEntry{f, slot};
    // Counted while the locks are held, so that neither a merge nor Uninit can slip in between.
    slot->openEntries.fetch_add(1, std::memory_order_acq_rel);
    m_openEntries.fetch_add(1, std::memory_order_acq_rel);
    *entry = e;
    return 1;
}

u32 SPakfileMgr::FindFile(const char* path, const char* pakName, void** entry, u32 privateDescriptor) {
    if (entry) *entry = nullptr;
    // Tested before the lock is taken, so that new lookups do not keep Uninit waiting.
    if (!path || m_closing.load(std::memory_order_acquire)) return 0;
    char name[kPathMax];
    if (!SPakPathFormat256(path, name, 0)) return 0;
    // Hashed once; the codes serve every pak searched.
    SPAK_FILE_HASH_CODES codes;
    SPakComputeHashIdentifyCodes(name, &codes);
    SReadGuard g(&m_lock, kGuardTries);
    if (!m_init) return 0;
    // Goes from the newest update pak to the oldest and stops at the first hit, so the latest
    // content wins even when a base pak is named.
    for (SPakSlot* s : m_tables->updates)
        if (FindIn(s, codes, entry, privateDescriptor)) return 1;
    if (!pakName) {
        for (auto& kv : m_tables->bases)
            if (FindIn(kv.second, codes, entry, privateDescriptor)) return 1;
        return 0;
    }
    char pak[kPathMax];
    // The pak name gets the same normal form as a path before the byte-wise lookup:
    // "\Paks\Base.vqx" is searched as "./paks/base.vqx".
    if (!SPakPathFormat256(pakName, pak, 0)) return 0;
    auto it = m_tables->bases.find(pak);
    return it != m_tables->bases.end() && FindIn(it->second, codes, entry, privateDescriptor) ? 1 : 0;
}

void SPakfileMgr::CloseFile(void* entry) {
    SPakEntry* e = static_cast<SPakEntry*>(entry);
    if (!e) return;
    // The order matters. The file is closed while the counts still protect its archive, and the
    // slot's count falls before the manager's, because once that reaches zero Uninit may delete
    // the slot.
    SPakCloseFile(e->file);
    e->slot->openEntries.fetch_sub(1, std::memory_order_acq_rel);
    m_openEntries.fetch_sub(1, std::memory_order_acq_rel);
    delete e;
}

SPAKFileHandle* SPakfileMgr::EntryFile(void* entry) {
    return entry ? static_cast<SPakEntry*>(entry)->file : nullptr;
}

// Uses none of the manager's tables, so it works before Init too; mini handles are not counted and
// Uninit does not wait for them.
u32 SPakfileMgr::OpenMini(const char* path, void** mini) {
    if (mini) *mini = nullptr;
    char name[kPathMax];
    if (!mini || !FormMiniName(path, name)) return 0;
    *mini = SPakMiniOpen(name);
    return *mini ? 1 : 0;
}

void SPakfileMgr::CloseMini(void* mini) { SPakMiniClose(mini); }

u32 SPakfileMgr::IsMiniExist(const char* path) {
    char name[kPathMax];
    return FormMiniName(path, name) && Exists(name) ? 1 : 0;
}

u32 SPakfileMgr::IsOnlyInPak(const char* path) {
    if (!path) return 0;
    SReadGuard g(&m_lock, kGuardTries);
    // A plain, case-sensitive substring test on the path as given: the filter "script/" matches
    // both "./script/a" and "data/script/a". An empty filter matches each path.
    for (const std::string& f : m_filters)
        if (strstr(path, f.c_str())) return 1;
    return 0;
}

void SPakfileMgr::AddOnlyInPakFilter(const char* filter) {
    if (!filter) return;
    SWriteGuard g(&m_lock, kGuardTries);
    // Init replaces the whole list, so a filter added before Init is lost.
    m_filters.push_back(filter);
}

u32 SPakfileMgr::IsPathExist(const char* path) {
    if (!path || !*path) return 0;
    std::string p = Backslashes(path);
    // With local files first the disk and the mini file are asked before the paks, and the
    // only-in-pak filters are not consulted.
    if (SGetGlobalPakfileMgr() && IsLocalFirst()) {
        if (Exists(p.c_str()) || IsMiniExist(p.c_str())) return 1;
        return FindFile(p.c_str(), nullptr, nullptr, 0);
    }
    if (FindFile(p.c_str(), nullptr, nullptr, 0)) return 1;
    // Reached only when no pak has the file; a filter match then rules out both the mini file and
    // the disk.
    if (IsOnlyInPak(p.c_str())) return 0;
    if (IsMiniExist(p.c_str())) return 1;
    return Exists(p.c_str()) ? 1 : 0;
}

// ---------------------------------------------------------------- downloads

u32 SPakfileMgr::GetDownloadExpect(const char* path, u32& crc, SVERSION& version) const {
    char desc[kPathMax];
    if (!FormDescName(path, desc)) return 0;
    STabFile tab;
    // If the description cannot be formed or loaded, crc and version stay as the caller had them.
    if (!tab.Load(desc)) return 0;
    crc = 0;
    const char* t = tab.GetValStr(1, 2);
    if (t) sscanf(t, "%u", &crc);
    // Parts missing from the text stay 0, so "1.2" is taken as 1.2.0.0.
    i32 v[4] = {0, 0, 0, 0};
    t = tab.GetValStr(1, 3);
    if (t) sscanf(t, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    version = SVERSION{static_cast<u32>(v[0]), static_cast<u32>(v[1]), static_cast<u32>(v[2]), static_cast<u32>(v[3])};
    return 1;
}

// Looks for a copy that will do: any file on disk, a mini file with the expected CRC, or a pak
// entry with the expected version. Without a description there is nothing to compare with, and the
// answer is 0.
u32 SPakfileMgr::IsFileNeedDownload(const char* path) {
    if (!path || !*path) return 0;
    std::string p = Backslashes(path);
    if (Exists(p.c_str())) return 0;
    u32 crc = 0;
    SVERSION want{};
    if (!GetDownloadExpect(p.c_str(), crc, want)) return 0;
    void* mini = nullptr;
    if (OpenMini(p.c_str(), &mini)) {
        u32 stored = SPakMiniGetCRC(mini);
        CloseMini(mini);
        // A mini file with another CRC does not settle it; the paks may still hold the wanted
        // version.
        if (stored == crc) return 0;
    }
    void* entry = nullptr;
    if (!FindFile(p.c_str(), nullptr, &entry, 1)) return 1;
    u8 ext[SPAK_EXT_VERSION_SIZE];
    u32 ok = SPakReadFileExtVersion(EntryFile(entry), ext, sizeof(ext));
    CloseFile(entry);
    // An entry whose version cannot be read counts as out of date.
    if (!ok) return 1;
    u32 have[4];
    // Copied rather than cast, because a byte array need not be aligned for 32-bit values.
    memcpy(have, ext, sizeof(have));
    // Only equality counts: a higher version in the pak asks for a download just as a lower one
    // does.
    return have[0] == want.major && have[1] == want.minor && have[2] == want.revision && have[3] == want.build ? 0 : 1;
}

u32 SPakfileMgr::GetDownloadMethord(const char* path, SFILEDOWNLOADMETHORD& method) const {
    char desc[kPathMax];
    if (!FormDescName(path, desc)) return 0;
    STabFile tab;
    if (!tab.Load(desc)) return 0;
    const char* src = tab.GetValStr(1, 1);
    const char* param = tab.GetValStr(1, 4);
    // Missing cells become empty strings, and valid is set once the table has loaded.
    method.source = src ? src : "";
    method.param = param ? param : "";
    method.valid = 1;
    return 1;
}

u32 SPakfileMgr::ExchgMini(const char* path, const char* fetchedFile) {
    char name[kPathMax];
    if (!fetchedFile || !FormMiniName(path, name)) return 0;
    // The target name comes from FormMiniName, as in OpenMini, so the next open of the same path
    // finds the fetched file.
    return SDirCopy(fetchedFile, name, 1) ? 1 : 0;
}

u32 SPakfileMgr::DownloadFile(const char* path, SPAKFILE_DOWNLOAD_PRIORITY priority) {
    // Held during the call because Uninit deletes the downloader under the write lock.
    SReadGuard g(&m_lock, kGuardTries);
    if (!m_downloader) return 0;
    return m_downloader->PushTask(path, priority == SPAKFILE_DOWNLOAD_NORMAL ? 1 : 0);
}

const void* SPakfileMgr::PopupEvent() {
    SReadGuard g(&m_lock, kGuardTries);
    return m_downloader ? m_downloader->PopEvent() : nullptr;
}

void SPakfileMgr::CancelDownloadFile(const char* path) {
    {
        SReadGuard g(&m_lock, kGuardTries);
        // The lock is given up after this look, since IsFileNeedDownload takes m_lock itself.
        // Uninit may run in between, so the downloader is tested again before it is used.
        if (!m_downloader) return;
    }
    if (!IsFileNeedDownload(path)) return;
    SReadGuard g(&m_lock, kGuardTries);
    if (m_downloader) m_downloader->CancelTask(path);
}

void SPakfileMgr::SetDownloadRateOffset(i32 offset) {
    SReadGuard g(&m_lock, kGuardTries);
    if (m_downloader) m_downloader->SetRateOffset(offset);
}

// ---------------------------------------------------------------- checking and combining

u32 SPakfileMgr::ChkValid(const char* listPath, std::vector<SPAKFILEERRORINFO>& errors) {
    // Works from the list file with archive handles of its own, so it needs no Init and does not
    // touch the open paks.
    SPAK_LIST_FILE_INFO info;
    char list[kPathMax];
    if (listPath && SPakPathFormat256(listPath, list, 0)) SPakFileListParser(list, info);
    // The vector may already hold errors from earlier calls; the result speaks only of those added
    // here.
    size_t before = errors.size();
    auto test = [&errors](const char* name) {
        SPAKArchive* ar = nullptr;
        if (SPakOpenArchive(name, 0, 0, &ar) && ar) {
            SPakCloseArchive(ar);
            return;
        }
        i32 code = SGetLastError();
        // Reports only these two codes; a pak that fails to open for another reason is passed
        // over.
        if (code == SPAK_ERROR_BAD_FORMAT || code == SPAK_ERROR_NOT_SUPPORTED) errors.push_back({0, name});
    };
    char name[kPathMax];
    for (u32 n = 0;; ++n) {
        // Stops at the first number not on disk, not at the first that fails to open, so a damaged
        // pak 1 does not keep pak 2 from being tested.
        if (!Form(name, "%s/%s%d.vqx", info.pakDir.c_str(), info.updatePrefix.c_str(), static_cast<i32>(n)) ||
            !Exists(name))
            break;
        test(name);
    }
    for (const std::string& pak : info.paks)
        if (Form(name, "%s/%s", info.pakDir.c_str(), pak.c_str())) test(name);
    return errors.size() == before ? 1 : 0;
}

u32 SPakfileMgr::AddUpdatePak() {
    u32 number = 0;
    std::string dir, prefix;
    SPAKFILE_MGR_MODE mode;
    {
        SReadGuard g(&m_lock, kGuardTries);
        if (!m_init) return 0;
        mode = m_mode;
        // The front holds the highest number: after 0, 1 and 2 the new pak gets 3, and without
        // update paks it gets 0. The number is used after the lock is released, so calls must not
        // overlap; CombinePak ensures that with m_combineLock.
        if (!m_tables->updates.empty()) number = m_tables->updates.front()->number + 1;
        dir = m_pakDir;
        prefix = m_updatePrefix;
    }
    if (!dir.empty() && !SDirCreate(dir.c_str(), 0)) return 0;
    // The same formed name Init probes, so the merged content is found again after a restart.
    char name[kPathMax];
    if (!Form(name, "%s/%s%d.vqx", dir.c_str(), prefix.c_str(), static_cast<i32>(number))) return 0;
    SPAKArchive* ar = Retry([&](SPAKArchive** out) {
        return SPakCreateArchiveEx(name, SPAK_OPEN_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 20480, out);
    });
    if (!ar) return 0;
    // In read mode the slots hold read handles, so the new pak is closed after its creation and
    // opened again for reading.
    if (mode == SPAKFILE_MGR_READ) {
        SPakCloseArchive(ar);
        ar = Retry([&](SPAKArchive** out) { return SPakOpenArchive(name, 0, 0, out); });
        if (!ar) return 0;
    }
    SWriteGuard g(&m_lock, kGuardTries);
    // The lock was free while the archive was made, so Uninit may have removed the tables.
    if (!m_init) {
        SPakCloseArchive(ar);
        return 0;
    }
    SPakSlot* s = new SPakSlot;
    s->number = number;
    s->path = name;
    s->archive = ar;
    m_tables->updates.push_front(s);
    return 1;
}

// Runs with the main lock held for reading. Waits (yielding, without holding the pak's write lock while it
// waits) until no entry of the pak is open.
u32 SPakfileMgr::MergeInto(SPakSlot* slot, std::vector<SPAKArchive*>& sources) {
    // In write mode the slot's own handle can take new files, so the merge happens in place.
    if (m_mode == SPAKFILE_MGR_WRITE) {
        for (;;) {
            {
                SWriteGuard g(&slot->lock, kGuardTries);
                // The write lock keeps FindIn out, so no entry can be opened while the sources are
                // combined.
                if (slot->openEntries.load(std::memory_order_acquire) == 0) {
                    for (SPAKArchive* src : sources)
                        if (!SPakCombineArchive(slot->archive, src)) return 0;
                    return SPakFlushArchive(slot->archive) ? 1 : 0;
                }
            }
            SThreadYield();
        }
    }
    // In read mode a second handle writes into the file while the slot keeps its read handle, and
    // a fresh read handle is swapped in afterwards. Each failure before the swap leaves the slot's
    // handle as it was.
    const char* path = slot->path.c_str();
    SPAKArchive* w = Retry([&](SPAKArchive** out) { return SPakCreateArchiveEx(path, SPAK_OPEN_EXISTING, 0, out); });
    if (!w) return 0;
    bool ok = true;
    for (SPAKArchive* src : sources) {
        if (!SPakCombineArchive(w, src)) {
            ok = false;
            break;
        }
    }
    // Closed after a failed combine as well, so the handle is not leaked. A failing close also
    // makes the merge fail.
    if (!SPakCloseArchive(w)) ok = false;
    if (!ok) return 0;
    SPAKArchive* fresh = Retry([&](SPAKArchive** out) { return SPakOpenArchive(path, 0, 0, out); });
    if (!fresh) return 0;
    SPAKArchive* old = nullptr;
    for (;;) {
        {
            SWriteGuard g(&slot->lock, kGuardTries);
            // Entries opened from the old handle must be closed before it is replaced, because it
            // is closed right after the swap.
            if (slot->openEntries.load(std::memory_order_acquire) == 0) {
                old = slot->archive;
                slot->archive = fresh;
                break;
            }
        }
        SThreadYield();
    }
    // Needs no lock: the slot already points to the fresh handle and no entry of the old one is
    // open.
    SPakCloseArchive(old);
    return 1;
}

u32 SPakfileMgr::CombinePak(std::list<std::string>& sources, const char* targetPak) {
    // Held to the end: choosing or making the update pak and writing into it must not interleave with another merge.
    std::lock_guard<std::mutex> serial(m_combineLock);
    {
        SReadGuard g(&m_lock, kGuardTries);
        if (!m_init) return 0;
    }
    std::vector<std::string> present;
    u64 total = 0;
    for (const std::string& s : sources) {
        std::string p = Backslashes(s.c_str());
        // Sources not on disk are skipped, and the call fails only when none is left.
        if (!Exists(p.c_str())) continue;
        present.push_back(p);
        total += DiskSize(p.c_str());
    }
    if (present.empty()) return 0;

    char target[kPathMax] = "";
    if (targetPak) {
        if (!SPakPathFormat256(targetPak, target, 1)) return 0;
    } else {
        if (total == 0) return 0;
        bool reuse = false;
        {
            SReadGuard g(&m_lock, kGuardTries);
            if (!m_init) return 0;
            if (!m_tables->updates.empty()) {
                SPakSlot* s = m_tables->updates.front();
                SReadGuard pg(&s->lock, kGuardTries);
                u64 hashSize = SPakGetFileInfo(s->archive, SPAK_INFO_HASH_TABLE_SIZE);
                u64 files = SPakGetFileInfo(s->archive, SPAK_INFO_NUM_FILES);
                // The newest update pak is reused while its hash table size exceeds its file count
                // by more than 2000 and the pak plus the sources stay within 2147483647 bytes.
                // With a table of 20480, 18479 files still pass and 18480 lead to a new pak.
                reuse = hashSize > files + 2000 && DiskSize(s->path.c_str()) + total <= 0x7FFFFFFFull;
            }
        }
        if (!reuse && !AddUpdatePak()) return 0;
    }

    std::vector<SPAKArchive*> opened;
    for (const std::string& p : present) {
        SPAKArchive* ar = nullptr;
        // A source that cannot be opened as an archive is left out, and the others are still
        // merged.
        if (SPakOpenArchive(p.c_str(), 0, 0, &ar) && ar) opened.push_back(ar);
    }
    u32 result = 1;
    if (!opened.empty()) {
        // Kept through MergeInto, so that Uninit cannot delete the slot meanwhile. The slot is
        // looked up only now because the lock was released since the choice above; after
        // AddUpdatePak the front is the new pak.
        SReadGuard g(&m_lock, kGuardTries);
        SPakSlot* slot = nullptr;
        if (m_init) {
            if (!targetPak) {
                slot = m_tables->updates.empty() ? nullptr : m_tables->updates.front();
            } else {
                // A named target must be one of the open base paks; update paks are not searched
                // by name.
                auto it = m_tables->bases.find(target);
                slot = it == m_tables->bases.end() ? nullptr : it->second;
            }
        }
        result = slot ? MergeInto(slot, opened) : 0;
    } else if (targetPak) {
        // Nothing could be opened, so nothing is merged; a named target must still exist for the
        // call to succeed.
        SReadGuard g(&m_lock, kGuardTries);
        if (!m_init || m_tables->bases.find(target) == m_tables->bases.end()) result = 0;
    }
    for (SPAKArchive* ar : opened) SPakCloseArchive(ar);
    return result;
}

// ---------------------------------------------------------------- process-wide access

IPakfileMgr* SCreatePakfileMgr() { return new SPakfileMgr; }

void SSetGlobalPakfileMgr(IPakfileMgr* manager) {
    // Stored before the reader is switched, so that the reader finds the manager. A null manager
    // is allowed, as SPakfile::Open then goes to the disk.
    g_manager.store(manager, std::memory_order_release);
    SSetContentFileReader(&SPakfileReadWhole);
}

// Pairs with the release store above: a thread that sees the pointer also sees what was written to
// the manager before it was set.
IPakfileMgr* SGetGlobalPakfileMgr() { return g_manager.load(std::memory_order_acquire); }
