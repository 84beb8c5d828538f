// The pak file handle: the one way the server reads its content files. A handle opened by path ends up bound
// to a mini pak file, an entry of a pak archive or a disk file, as the process-wide package manager
// (SGetGlobalPakfileMgr) decides; without a manager the disk serves every path. Size, position, reading and
// end-of-file work alike on the three; writing works on disk files only.
//
// Sizes and positions are 64-bit values split in two: the low 32 bits are returned, the high 32 bits go
// through an optional pointer; 0xFFFFFFFF is the failure value. A handle belongs to one thread at a time;
// different handles may be used on different threads at once.
#pragma once
#include "platform/base.h"

class SPakfileMgr;

enum SPAKFILE_OPEN_MODE : u32 {
    SPAKFILE_OPEN_WRITE = 1,  // a disk file opened for reading and writing
    SPAKFILE_OPEN_READ = 2,   // a disk file opened for reading
};

enum SPAKFILE_SET_ORIGIN : u32 {
    SPAKFILE_BEGIN = 0,
    SPAKFILE_CURRENT = 1,
    SPAKFILE_END = 2,
};

class IPakfile : public IOrvane {
public:
    // Makes and opens a disk file for reading and writing (missing parent folders are made, 0700); with
    // truncate an existing file is emptied, without it Create fails when the file exists. Never asks the
    // package manager. 0 for a null path or an open handle.
    virtual u32 Create(const char* path, u32 truncate) = 0;
    // Binds the handle to a source: a mini file, then a pak entry (of the base pak pakName alone when given,
    // update paks always), then the disk unless the path is only-in-pak; with local files first a path that
    // exists on disk is opened from there. privateDescriptor nonzero gives a pak entry its own descriptor.
    // 0 for a null path, a path longer than 255 bytes, an open handle or no source.
    virtual u32 Open(const char* path, const char* pakName, SPAKFILE_OPEN_MODE mode, u32 privateDescriptor) = 0;
    // Releases the source; the handle can be opened again. Nothing for a closed handle.
    virtual void Close() = 0;
    // The source's size (a mini file's without its trailer).
    virtual u32 GetFileSize(u32* high) = 0;
    // Moves the read position; for a disk file the distance is high:low as one 64-bit value.
    virtual u32 SetFilePointer(u32 low, i32* high, SPAKFILE_SET_ORIGIN origin) = 0;
    virtual u32 GetFilePointer(i32* high) = 0;
    // 1 when not open or the position is at or beyond the size.
    virtual u32 IsEOF() = 0;
    // Reads at the position; *read gets the count. Disk and mini files: 1 when bytes were read. Pak entries:
    // 1 only when all length bytes were read. 0 when not open.
    virtual u32 ReadFile(void* buffer, u32 length, u32* read) = 0;
    // Disk files only (0 for pak entries, mini files and closed handles); 1 when bytes were written.
    virtual u32 WriteFile(const void* buffer, u32 length, u32* written) = 0;
};

// The handle. Made closed; may live on the stack (its destructor closes it) or come from SCreatePakfile.
class SPakfile : public SOrvaneImpl<IPakfile> {
public:
    enum Kind : u32 { KIND_NONE = 0, KIND_DISK = 1, KIND_PAK = 2, KIND_MINI = 3 };

    SPakfile() = default;
    ~SPakfile() override;
    SPakfile(const SPakfile&) = delete;
    SPakfile& operator=(const SPakfile&) = delete;

    u32 Create(const char* path, u32 truncate) override;
    u32 Open(const char* path, const char* pakName, SPAKFILE_OPEN_MODE mode, u32 privateDescriptor) override;
    void Close() override;
    u32 GetFileSize(u32* high) override;
    u32 SetFilePointer(u32 low, i32* high, SPAKFILE_SET_ORIGIN origin) override;
    u32 GetFilePointer(i32* high) override;
    u32 IsEOF() override;
    u32 ReadFile(void* buffer, u32 length, u32* read) override;
    u32 WriteFile(const void* buffer, u32 length, u32* written) override;

    u32 IsCaseSensitive() const { return 1; }
    // A disk file's last access and modification times (seconds since 1970); 0 for other sources.
    u32 GetFileTimeInfomation(i64& accessTime, i64& modifyTime);
    // Which source the handle is bound to.
    Kind GetKind() const { return m_kind; }

private:
    u32 OpenDisk(const char* path, SPAKFILE_OPEN_MODE mode);

    i32 m_fd = -1;
    void* m_source = nullptr;  // the pak entry or the mini handle
    SPakfileMgr* m_mgr = nullptr;  // the manager a pak entry came from
    Kind m_kind = KIND_NONE;
    u32 m_open = 0;
};

// A closed handle with one reference; the caller releases it.
IPakfile* SCreatePakfile();

// The three pak hash codes of the name as given (no normalisation): the table-position code and the two
// check codes. They name mini files and key the script environment's loaded files.
void SFileNameToPakHashCodes(const char* name, u32& a, u32& b, u32& c);

// Reads a whole content file through a pak file handle, in the form of SContentFileReader
// (platform/content_file.h); the ini and tab readers use it once a package manager is set.
u32 SPakfileReadWhole(const char* path, char** text, u32* size);
// The same into room the caller gives: take(ctx, size) returns at least size + 1 bytes (null fails the read)
// that stay the caller's, also when the read fails; the text gets its closing zero.
u32 SPakfileReadWholeTo(const char* path, char* (*take)(void* ctx, u32 size), void* ctx, char** text, u32* size);
