// The package manager: the process-wide index of pak archives, made from the package list "./paklist.txt".
// Every SPakfile::Open asks it for a mini file, then for an entry of its update paks (newest first) and base
// paks (in byte-wise name order), then whether the disk may serve the path at all (the only-in-pak filter).
// It also merges paks into its update or base paks, checks a list's archives, and keeps the bookkeeping of
// single fetched files (mini files, download descriptions, the downloader).
//
// Threads: lookups and opens may come from any thread. One main read-write lock, made with the manager,
// guards the tables, the list's strings and the filters: lookups hold it for reading, Init, Uninit and
// AddOnlyInPakFilter take it for writing, so a reload never frees what another thread reads. An entry opened
// from a pak stays counted until CloseFile; Uninit, and a merge into that pak, wait until such entries are
// closed (a thread must therefore not hold an entry while it calls them). Merges run one at a time: each
// writes the pak file through a handle of its own, and two at once would write over each other's data.
#pragma once
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pak/pak_mini.h"
#include "platform/base.h"
#include "platform/wrlock.h"

struct SPAKArchive;
struct SPAKFileHandle;
struct SPAK_FILE_HASH_CODES;
class SPakDownloader;

enum SPAKFILE_MGR_MODE : u32 {
    SPAKFILE_MGR_READ = 0,   // paks opened read-only; merges write a second handle, then swap a fresh one in
    SPAKFILE_MGR_WRITE = 1,  // paks opened writable; merges write in place
};

enum SPAKFILE_DOWNLOAD_PRIORITY : u32 {
    SPAKFILE_DOWNLOAD_URGENT = 0,  // front of the queue (any value but 1)
    SPAKFILE_DOWNLOAD_NORMAL = 1,  // end of the queue
};

// The parsed package list.
struct SPAK_LIST_FILE_INFO {
    std::string pakDir;           // the pak folder
    std::string updatePrefix;     // "[PakUpdateNamePerfix]"
    std::string downloadInfoDir;  // "[AutoDownload]": folder of the download descriptions
    std::string downloaderDir;    // "[AutoDownloadDir]": empty means no downloader
    std::list<std::string> paks;         // "[Paks]", in file order
    std::list<std::string> onlyInPak;    // "[OnlyInPak]", in file order
    u32 local = 0;                       // "[Local]"
};

// An archive that exists but cannot be read (ChkValid).
struct SPAKFILEERRORINFO {
    u32 kind;  // always 0
    std::string path;
};

// Where a file would be fetched from (its download description).
struct SFILEDOWNLOADMETHORD {
    std::string source;
    std::string param;
    u32 valid = 0;
};

// The three hash codes of a normalised path.
struct SPakHashCompare {
    u32 a, b, c;
};

class IPakfileMgr : public IOrvane {
public:
    // Initialises from a package list; 0 for a null list path, a list path at which nothing exists, or a
    // manager that is already initialised. Paks that do not open are skipped.
    virtual u32 Init(const char* listPath, SPAKFILE_MGR_MODE mode, const char* downloadArg) = 0;
    // Closes every pak and the downloader (waiting until no entry opened through the manager is open);
    // strings, local-first switch and filters stay. Nothing when not initialised.
    virtual void Uninit() = 0;
    // Appends one record per archive of the list that exists but is not a readable pak; 1 when none.
    virtual u32 ChkValid(const char* listPath, std::vector<SPAKFILEERRORINFO>& errors) = 0;
    // 1 when the path's download description says the mini file and pak entry are missing or out of date.
    virtual u32 IsFileNeedDownload(const char* path) = 0;
    // 1 when an SPakfile::Open of the path would find a source (the paks are asked first).
    virtual u32 IsPathExist(const char* path) = 0;
    // Queues a download (0 without a downloader or for an empty path).
    virtual u32 DownloadFile(const char* path, SPAKFILE_DOWNLOAD_PRIORITY priority) = 0;
    // The next downloader event record (owned by the downloader, valid until the next call), or null.
    virtual const void* PopupEvent() = 0;
    virtual void CancelDownloadFile(const char* path) = 0;
    virtual void SetDownloadRateOffset(i32 offset) = 0;
    virtual void AddOnlyInPakFilter(const char* filter) = 0;
    virtual u32 IsLocalFirst() = 0;
};

class SPakfileMgr : public SOrvaneImpl<IPakfileMgr> {
public:
    SPakfileMgr();
    ~SPakfileMgr() override;

    u32 Init(const char* listPath, SPAKFILE_MGR_MODE mode, const char* downloadArg) override;
    void Uninit() override;
    u32 ChkValid(const char* listPath, std::vector<SPAKFILEERRORINFO>& errors) override;
    u32 IsFileNeedDownload(const char* path) override;
    u32 IsPathExist(const char* path) override;
    u32 DownloadFile(const char* path, SPAKFILE_DOWNLOAD_PRIORITY priority) override;
    const void* PopupEvent() override;
    void CancelDownloadFile(const char* path) override;
    void SetDownloadRateOffset(i32 offset) override;
    void AddOnlyInPakFilter(const char* filter) override;
    u32 IsLocalFirst() override { return m_localFirst.load(std::memory_order_acquire); }

    // Searches the paks for the normalised path: update paks newest first, then all base paks in name order,
    // or only the base pak named pakName. With entry, opens the entry (*entry then belongs to the caller until
    // CloseFile); without, only tests for the name. 0 when not found or not initialised.
    u32 FindFile(const char* path, const char* pakName, void** entry, u32 privateDescriptor);
    // Closes an entry opened by FindFile.
    void CloseFile(void* entry);
    // The pak layer's handle of an entry opened by FindFile (null for null).
    static SPAKFileHandle* EntryFile(void* entry);
    // Opens the path's mini file (*mini belongs to the caller until CloseMini); 0 when there is none.
    u32 OpenMini(const char* path, void** mini);
    void CloseMini(void* mini);
    // 1 when the path's mini file exists on disk.
    u32 IsMiniExist(const char* path);
    // 1 when any only-in-pak filter occurs in the path as given (byte-wise, anywhere).
    u32 IsOnlyInPak(const char* path);
    // Merges the pak archives given as disk files into the newest update pak (a new one is made when it is
    // missing or too full), or, with targetPak, into the base pak of that normalised name. 1 when done.
    // Any thread; a merge waits for one already running.
    u32 CombinePak(std::list<std::string>& sources, const char* targetPak);
    // The path's download description: source (row 1 column 1) and parameter (row 1 column 4).
    u32 GetDownloadMethord(const char* path, SFILEDOWNLOADMETHORD& method) const;
    // The CRC-32 (row 1, column 2) and version (row 1, column 3) of the path's download description.
    u32 GetDownloadExpect(const char* path, u32& crc, SVERSION& version) const;
    // Copies a fetched file over the path's mini file; the copy's result.
    u32 ExchgMini(const char* path, const char* fetchedFile);
    u32 ReloadDownloadInfos(const char*) { return 1; }

    // The names the manager forms; 0 when the result would not fit 255 bytes (or the path is empty).
    u32 FormMiniName(const char* path, char* out) const;
    u32 FormDescName(const char* path, char* out) const;
    // The mini folder of a path: its first component, '.' dropped with the character after it.
    static void MiniFolder(const char* path, char* out);
    // The pak folder of the current list.
    std::string GetPakDir() const;

    struct SPakSlot;

private:
    struct Tables;
    u32 ApplyList(const char* listPath, SPAKFILE_MGR_MODE mode, Tables& t, SPAK_LIST_FILE_INFO& info);
    u32 FindIn(SPakSlot* slot, const SPAK_FILE_HASH_CODES& codes, void** entry, u32 privateDescriptor);
    u32 MergeInto(SPakSlot* slot, std::vector<SPAKArchive*>& sources);
    u32 AddUpdatePak();

    SWRLock m_lock;  // the main lock; lives as long as the manager
    u32 m_init = 0;
    SPAKFILE_MGR_MODE m_mode = SPAKFILE_MGR_READ;
    Tables* m_tables = nullptr;
    SPakDownloader* m_downloader = nullptr;
    std::string m_pakDir, m_updatePrefix, m_downloadInfoDir, m_downloaderDir;
    std::atomic<u32> m_localFirst{0};
    std::list<std::string> m_filters;
    std::atomic<i32> m_openEntries{0};
    std::atomic<u32> m_closing{0};
    std::mutex m_combineLock;  // one merge at a time; taken before the main lock
};

// A new, uninitialised manager with one reference.
IPakfileMgr* SCreatePakfileMgr();
// The one global manager (null until set). Setting takes no reference; the owner releases the manager and sets
// null at shut-down. Setting also routes the ini and tab readers through the pak file handle.
void SSetGlobalPakfileMgr(IPakfileMgr* manager);
IPakfileMgr* SGetGlobalPakfileMgr();

// Normalises a path: "./" + the path without a leading '.' and one '/' or '\' after it, CR and LF dropped,
// '\' made '/', letters lower-cased; with stripSlash one trailing '/' goes ("." for nothing left). out must
// hold strlen(in) + 3 bytes. 0 for a null input.
u32 SPakPathFormat(const char* in, char* out, u32 stripSlash);
// The same into a 256-byte buffer; 0 when the result would not fit (out is then empty).
u32 SPakPathFormat256(const char* in, char out[256], u32 stripSlash);

// Reads a package list from the disk into info (fields not found keep their values); 0 when the list file
// cannot be opened.
u32 SPakFileListParser(const char* listPath, SPAK_LIST_FILE_INFO& info);
// The same over a list's text of len bytes; listPath (normalised) places the pak folder.
void SPakFileListParseText(const char* text, size_t len, const char* listPath, SPAK_LIST_FILE_INFO& info);
