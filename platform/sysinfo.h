// Facts about the machine from the /proc files and a few system calls: processors and their load, network
// interfaces and traffic, memory, mounted disks, processes, the display adapter, user and host names.
//
// SSysInfoInit (kernel start-up, main thread, before any other thread) fills the processor and network caches;
// later calls copy the cached facts into the caller's record and refresh its load or traffic figures. Every
// record is a plain structure owned by the caller. The SParse... functions are the parsers behind the getters,
// over the text of a /proc file, so that copies of those files can be fed to them.
#pragma once
#include "platform/base.h"

constexpr u32 ORV_MAX_CPU = 32;
constexpr u32 ORV_MAX_NETIF = 4;
constexpr u32 ORV_MAX_DISK = 10;
constexpr u32 ORV_MAX_PROC = 80;

// Feature bits of _ORV_CpuInfo::features.
enum : u32 {
    ORV_CPU_SSE = 1,
    ORV_CPU_SSE2 = 2,
    ORV_CPU_SSSE3 = 4,
    ORV_CPU_SSE4_1 = 8,
    ORV_CPU_SSE4_2 = 16,
    ORV_CPU_MMX = 32,
};

struct _ORV_CpuLoad {
    u64 prevIdle;  // idle ticks at the previous sample
    u32 load;      // percent
};

struct _ORV_CpuInfo {
    _ORV_CpuLoad cpus[ORV_MAX_CPU];
    char modelName[64];
    char vendorId[16];
    char flags[512];  // at most 500 characters read
    u32 model;
    u32 family;
    u32 stepping;
    u32 features;
    u32 count;       // processors, at most 32; 0 asks SGetCPUInfo for a full copy
    u32 avgLoad;     // percent
    u32 lastSample;  // SGetMilliSecondes of the last load sample
};

struct _ORV_NetIf {
    u32 position;
    char addrText[20];
    u32 addr;  // network byte order
    u8 hwAddr[6];
    char hwAddrText[20];  // "%02X-%02X-%02X-%02X-%02X-%02X"
    char maskText[22];
    u32 mask;
    u32 mtu;
    char name[64];
    u32 rxPackets;
    u32 txPackets;
    u64 rxBytes;
    u64 txBytes;
    u32 rxRate;  // bytes per second
    u32 txRate;
};

struct _ORV_NetInfo {
    char hostName[64];
    char sysName[64];  // "%s_%s_%s": system name, machine, release
    _ORV_NetIf ifs[ORV_MAX_NETIF];
    u32 count;       // interfaces; 0 asks SGetNETInfo for a full copy
    u32 lastSample;  // Unix seconds of the last traffic sample
};

struct _ORV_MemInfo {
    u32 totalKiB;
    u32 freeKiB;
};

struct _ORV_Disk {
    char mount[256];
    u32 totalMiB;
    u32 freeMiB;
};

struct _ORV_DiskInfo {
    char reserved[256];  // left empty
    _ORV_Disk disks[ORV_MAX_DISK];
    u32 count;
};

struct _ORV_Proc {
    char name[64];
    i32 pid;
    u32 sizePages;
    u32 vmSizeKiB;
    u32 cpuSeconds;
    u32 threads;
};

struct _ORV_ProcList {
    _ORV_Proc procs[ORV_MAX_PROC];
    u32 count;
};

struct _ORV_DispInfo {
    char desc[64];  // at most 60 characters
    u32 found;      // the probe ran to its end
};

// With info.count 0 the cached processor facts are copied into info; then its load figures are refreshed.
// → 1; 0 when /proc/cpuinfo or /proc/stat cannot be read. Any thread after SSysInfoInit.
i32 SGetCPUInfo(_ORV_CpuInfo& info);
// Refreshes each processor's load and the average from /proc/stat. → 1; 0 when it cannot be read.
i32 SGetCPULoad(_ORV_CpuInfo& info);
// With info.count 0 the cached interface facts are copied into info; then its traffic figures are refreshed
// from /proc/net/dev. → 1; 0 when that cannot be read. Any thread after SSysInfoInit.
i32 SGetNETInfo(_ORV_NetInfo& info);
// → 1 with total and free memory; 0 when /proc/meminfo cannot be read.
i32 SGetMEMInfo(_ORV_MemInfo& info);
// → 1 with up to 10 mounted ext2, ext3 or vfs file systems; 0 when /proc/mounts cannot be read.
i32 SGetDISKInfo(_ORV_DiskInfo& info);
// Lists up to 80 processes from /proc. → 1.
i32 SGetPROCList(_ORV_ProcList& list);
// Probes the display adapter with "lspci | grep VGA" (waits up to a second). → 0; info.found tells whether
// the probe ran to its end, info.desc holds what it found.
i32 SGetDISPInfo(_ORV_DispInfo& info);
// Fills the processor and network caches. → 1. Kernel start-up only, before other threads exist.
i32 SSysInfoInit();
// → 1 when the name of the user this process runs as was written into buffer (cut to size).
i32 SGetUserName(char* buffer, u32 size);
// → 1 when the host name was written into buffer (cut to size).
i32 SGetComputerName(char* buffer, u32 size);

// /proc text helpers.
// Reads up to size - 1 bytes of the file into buffer, zero-terminated; size becomes the bytes read.
// → 1; 0 for null arguments, size 0 or a file that cannot be opened.
i32 SCacheProcFile(const char* path, char* buffer, u32& size);
// → the first character that is neither a space nor a tab.
const char* SSkipSpace(const char* text);
// → the start of the next line, or null after the last.
const char* SNextLine(const char* text);
// From text (the start of a line) onward → the first line that begins with key after its leading spaces and
// tabs, at the key; null when there is none.
const char* SFindLine(const char* text, const char* key);

// Parsers over file texts (zero-terminated).
// /proc/cpuinfo: model facts, flags, feature bits and the processor count. → 1 when a "processor" line was seen.
i32 SParseCPUInfo(const char* cpuinfo, _ORV_CpuInfo& info);
// /proc/stat: one load sample at time nowMs (SGetMilliSecondes). → 1.
i32 SParseCPULoad(const char* stat, _ORV_CpuInfo& info, u32 nowMs);
// /proc/net/dev: one traffic sample of info's interfaces at nowSeconds (Unix seconds). → 1.
i32 SParseNETDev(const char* dev, _ORV_NetInfo& info, u32 nowSeconds);
// /proc/meminfo. → 1.
i32 SParseMEMInfo(const char* meminfo, _ORV_MemInfo& info);
// Asks for the size and free space of a mounted file system in bytes; → 1 on success.
typedef i32 (*SDiskQuery)(const char* mount, u64& totalBytes, u64& freeBytes);
// /proc/mounts: every ext2, ext3 or vfs mount that query answers, up to 10. → 1.
i32 SParseMounts(const char* mounts, _ORV_DiskInfo& info, SDiskQuery query);
// One process record from the texts of its statm, status and stat files (any may be null when unreadable).
// → 1 when the process is kept; 0 when its process group is 1.
i32 SParseProcess(i32 pid, const char* statm, const char* status, const char* stat, _ORV_Proc& proc);
// SGetPROCList over a /proc-like folder (root, such as "/proc"). → 1; 0 when root cannot be opened.
i32 SGetPROCListAt(const char* root, _ORV_ProcList& list);
