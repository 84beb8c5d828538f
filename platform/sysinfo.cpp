#include "platform/sysinfo.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/process.h"
#include "platform/time.h"

namespace {

// Copies the text from p to the end of its line, at most size - 1 characters.
void CopyLine(char* out, u32 size, const char* p) {
    u32 n = 0;
    while (p && p[n] && p[n] != '\n' && p[n] != '\r' && n + 1 < size) ++n;
    if (p) memcpy(out, p, n);
    out[n] = 0;
}

// The text after ": " on the key's line.
void LineText(const char* line, char* out, u32 size) {
    const char* colon = line ? strchr(line, ':') : nullptr;
    const char* eol = line ? strchr(line, '\n') : nullptr;
    if (!colon || (eol && colon > eol)) {
        out[0] = 0;
        return;
    }
    CopyLine(out, size, SSkipSpace(colon + 1));
}

// The number after ':' on the key's line.
u64 LineNumber(const char* line) {
    const char* colon = line ? strchr(line, ':') : nullptr;
    const char* eol = line ? strchr(line, '\n') : nullptr;
    if (!colon || (eol && colon > eol)) return 0;
    return strtoull(colon + 1, nullptr, 10);
}

// A key that is a whole word: "model" must not take the "model name" line.
const char* FindField(const char*& from, const char* key) {
    const char* p = from;
    size_t n = strlen(key);
    while ((p = SFindLine(p, key))) {
        const char* q = SSkipSpace(p + n);
        if (*q == ':') {
            from = p;
            return p;
        }
        p = SNextLine(p);
        if (!p) break;
    }
    return nullptr;
}

// Reads the next unsigned number, skipping anything before it; p moves past it.
u64 NextNumber(const char*& p) {
    while (*p && (*p < '0' || *p > '9') && *p != '\n') ++p;
    if (*p < '0' || *p > '9') return 0;
    char* end = nullptr;
    u64 v = strtoull(p, &end, 10);
    p = end;
    return v;
}

u32 Rate(u64 now, u64 before, u32 elapsed) {
    // A counter that went back (interface reset) gives no rate rather than a wrapped one.
    if (now < before) return 0;
    return static_cast<u32>((now - before) / elapsed);
}

i32 StatfsQuery(const char* mount, u64& total, u64& freeBytes) {
    struct statfs st;
    if (statfs(mount, &st) != 0) return 0;
    total = static_cast<u64>(st.f_blocks) * static_cast<u64>(st.f_bsize);
    freeBytes = static_cast<u64>(st.f_bfree) * static_cast<u64>(st.f_bsize);
    return 1;
}

void CopyCut(char* out, u32 size, const char* text) {
    if (size == 0) return;
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

const char* const kNetNames[ORV_MAX_NETIF] = {"eth0", "eth1", "eth2", "eth3"};

// Fills the next interface record of info for each name whose address, hardware address, netmask and MTU
// can all be read.
void ProbeInterfaces(_ORV_NetInfo& info, const char* const* names, u32 count) {
    i32 sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return;
    for (u32 i = 0; i < count && info.count < ORV_MAX_NETIF; ++i) {
        if (strlen(names[i]) >= IFNAMSIZ) continue;
        struct ifreq addr, hw, mask, mtu;
        memset(&addr, 0, sizeof(addr));
        strcpy(addr.ifr_name, names[i]);
        hw = mask = mtu = addr;
        if (ioctl(sock, SIOCGIFADDR, &addr) != 0 || ioctl(sock, SIOCGIFHWADDR, &hw) != 0 ||
            ioctl(sock, SIOCGIFNETMASK, &mask) != 0 || ioctl(sock, SIOCGIFMTU, &mtu) != 0)
            continue;
        _ORV_NetIf& rec = info.ifs[info.count];
        rec.position = info.count;
        const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&addr.ifr_addr);
        const sockaddr_in* m = reinterpret_cast<const sockaddr_in*>(&mask.ifr_netmask);
        rec.addr = a->sin_addr.s_addr;
        rec.mask = m->sin_addr.s_addr;
        inet_ntop(AF_INET, &a->sin_addr, rec.addrText, sizeof(rec.addrText));
        inet_ntop(AF_INET, &m->sin_addr, rec.maskText, sizeof(rec.maskText));
        memcpy(rec.hwAddr, hw.ifr_hwaddr.sa_data, 6);
        snprintf(rec.hwAddrText, sizeof(rec.hwAddrText), "%02X-%02X-%02X-%02X-%02X-%02X", rec.hwAddr[0],
                 rec.hwAddr[1], rec.hwAddr[2], rec.hwAddr[3], rec.hwAddr[4], rec.hwAddr[5]);
        rec.mtu = static_cast<u32>(mtu.ifr_mtu);
        CopyCut(rec.name, sizeof(rec.name), names[i]);
        ++info.count;
    }
    close(sock);
}

std::mutex g_cacheLock;
_ORV_CpuInfo g_cpu;
_ORV_NetInfo g_net;

}  // namespace

// ---- text helpers ----

i32 SCacheProcFile(const char* path, char* buffer, u32& size) {
    if (!path || !buffer || size == 0) return 0;
    i32 fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    u32 got = 0;
    // /proc files report no size; read until the end or the buffer is full.
    while (got + 1 < size) {
        ssize_t n = read(fd, buffer + got, size - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<u32>(n);
    }
    close(fd);
    buffer[got] = 0;
    size = got;
    return 1;
}

const char* SSkipSpace(const char* text) {
    if (!text) return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

const char* SNextLine(const char* text) {
    if (!text) return nullptr;
    const char* eol = strchr(text, '\n');
    if (!eol || !eol[1]) return nullptr;
    return eol + 1;
}

const char* SFindLine(const char* text, const char* key) {
    if (!text || !key) return nullptr;
    size_t n = strlen(key);
    for (const char* line = text; line; line = SNextLine(line)) {
        const char* p = SSkipSpace(line);
        if (!strncmp(p, key, n)) return p;
    }
    return nullptr;
}

// ---- parsers ----

i32 SParseCPUInfo(const char* cpuinfo, _ORV_CpuInfo& info) {
    info.count = 0;
    info.features = 0;
    const char* first = SFindLine(cpuinfo, "processor");
    if (!first) return 0;
    const char* at = first;
    if (const char* l = FindField(at, "vendor_id")) LineText(l, info.vendorId, sizeof(info.vendorId));
    if (const char* l = FindField(at, "cpu family")) info.family = static_cast<u32>(LineNumber(l));
    if (const char* l = FindField(at, "model")) info.model = static_cast<u32>(LineNumber(l));
    if (const char* l = FindField(at, "model name")) LineText(l, info.modelName, sizeof(info.modelName));
    if (const char* l = FindField(at, "stepping")) info.stepping = static_cast<u32>(LineNumber(l));
    if (const char* l = FindField(at, "flags")) LineText(l, info.flags, 501);
    info.count = 1;
    for (const char* p = SNextLine(first); info.count < ORV_MAX_CPU && (p = SFindLine(p, "processor"));
         p = SNextLine(p))
        ++info.count;
    // Each flag with its trailing space: a flag at the very end of the text is not seen.
    struct {
        const char* text;
        u32 bit;
    } const bits[] = {{"mmx ", ORV_CPU_MMX},       {"sse ", ORV_CPU_SSE},       {"sse2 ", ORV_CPU_SSE2},
                      {"ssse3 ", ORV_CPU_SSSE3},   {"sse4_1 ", ORV_CPU_SSE4_1}, {"sse4_2 ", ORV_CPU_SSE4_2}};
    for (const auto& b : bits)
        if (strstr(info.flags, b.text)) info.features |= b.bit;
    return 1;
}

i32 SParseCPULoad(const char* stat, _ORV_CpuInfo& info, u32 nowMs) {
    if (info.count == 0) info.lastSample = nowMs;
    if (info.count > ORV_MAX_CPU) info.count = ORV_MAX_CPU;
    const u32 elapsed = nowMs - info.lastSample;
    const char* at = stat;
    u32 sum = 0;
    for (u32 i = 0; i < info.count; ++i) {
        char key[16];
        snprintf(key, sizeof(key), "cpu%u", i);
        const char* line = nullptr;
        for (const char* p = at; (p = SFindLine(p, key)); p = SNextLine(p)) {
            const char* q = p + strlen(key);
            if (*q == ' ' || *q == '\t') {  // "cpu1" is not the "cpu10" line
                line = p;
                break;
            }
            if (!SNextLine(p)) break;
        }
        if (!line) {
            sum += info.cpus[i].load;
            continue;
        }
        at = line;
        const char* p = line + strlen(key);
        NextNumber(p);
        NextNumber(p);
        NextNumber(p);
        u64 idle = NextNumber(p);
        // Ticks are hundredths of a second.
        u64 idlePercent = (idle - info.cpus[i].prevIdle) * 100 / (elapsed / 10 + 1);
        if (idle < info.cpus[i].prevIdle) idlePercent = 0;
        info.cpus[i].load = 100 - static_cast<u32>(idlePercent < 100 ? idlePercent : 100);
        info.cpus[i].prevIdle = idle;
        sum += info.cpus[i].load;
    }
    info.avgLoad = info.count ? sum / info.count : 0;
    info.lastSample = nowMs;
    return 1;
}

i32 SParseNETDev(const char* dev, _ORV_NetInfo& info, u32 nowSeconds) {
    u32 elapsed = nowSeconds - info.lastSample;
    if (elapsed < 1) elapsed = 1;
    info.lastSample = nowSeconds;
    if (info.count > ORV_MAX_NETIF) info.count = ORV_MAX_NETIF;
    for (u32 i = 0; i < info.count; ++i) {
        _ORV_NetIf& rec = info.ifs[i];
        size_t n = strnlen(rec.name, sizeof(rec.name));
        if (n == 0 || n == sizeof(rec.name)) continue;
        // The whole name and its colon: "eth1" must not take the "eth10" line.
        const char* line = nullptr;
        for (const char* p = dev; (p = SFindLine(p, rec.name)); p = SNextLine(p)) {
            if (p[n] == ':') {
                line = p;
                break;
            }
            if (!SNextLine(p)) break;
        }
        if (!line) continue;
        const char* p = line + n + 1;
        u64 rxBytes = NextNumber(p);
        u32 rxPackets = static_cast<u32>(NextNumber(p));
        for (i32 k = 0; k < 6; ++k) NextNumber(p);
        u64 txBytes = NextNumber(p);
        u32 txPackets = static_cast<u32>(NextNumber(p));
        rec.rxRate = Rate(rxBytes, rec.rxBytes, elapsed);
        rec.txRate = Rate(txBytes, rec.txBytes, elapsed);
        rec.rxBytes = rxBytes;
        rec.txBytes = txBytes;
        rec.rxPackets = rxPackets;
        rec.txPackets = txPackets;
    }
    return 1;
}

i32 SParseMEMInfo(const char* meminfo, _ORV_MemInfo& info) {
    info.totalKiB = 0;
    info.freeKiB = 0;
    const char* at = meminfo;
    if (const char* l = FindField(at, "MemTotal")) {
        info.totalKiB = static_cast<u32>(LineNumber(l));
        if (const char* f = FindField(at, "MemFree")) info.freeKiB = static_cast<u32>(LineNumber(f));
    }
    return 1;
}

i32 SParseMounts(const char* mounts, _ORV_DiskInfo& info, SDiskQuery query) {
    info.count = 0;
    info.reserved[0] = 0;
    for (const char* line = mounts; line && *line && info.count < ORV_MAX_DISK; line = SNextLine(line)) {
        char device[256], mount[256], type[64];
        // Fields are separated by single spaces; a space inside a name is written as \040.
        if (sscanf(line, "%255s %255s %63s", device, mount, type) != 3) continue;
        if (strcmp(type, "ext3") && strcmp(type, "ext2") && strcmp(type, "vfs")) continue;
        u64 total = 0, freeBytes = 0;
        if (!query || !query(mount, total, freeBytes)) continue;
        _ORV_Disk& d = info.disks[info.count++];
        CopyCut(d.mount, sizeof(d.mount), mount);
        d.totalMiB = static_cast<u32>(total / (1024 * 1024));
        d.freeMiB = static_cast<u32>(freeBytes / (1024 * 1024));
    }
    return 1;
}

i32 SParseProcess(i32 pid, const char* statm, const char* status, const char* stat, _ORV_Proc& proc) {
    memset(&proc, 0, sizeof(proc));
    proc.pid = pid;
    if (statm) {
        const char* p = statm;
        proc.sizePages = static_cast<u32>(NextNumber(p));
    }
    if (status) {
        if (const char* l = SFindLine(status, "Name:")) LineText(l, proc.name, sizeof(proc.name));
        if (const char* l = SFindLine(status, "VmSize:")) proc.vmSizeKiB = static_cast<u32>(LineNumber(l));
        if (const char* l = SFindLine(status, "Threads:")) proc.threads = static_cast<u32>(LineNumber(l));
    }
    if (stat) {
        // The command name (field 2) is in parentheses and may hold spaces or parentheses itself: count the
        // fields from after its last ')'. Field 3 comes first there.
        const char* p = strrchr(stat, ')');
        if (p) {
            ++p;
            u64 fields[18] = {};
            for (i32 f = 3; f <= 17; ++f) {
                p = SSkipSpace(p);
                if (!*p || *p == '\n') break;
                if (f == 3) {
                    while (*p && *p != ' ' && *p != '\n') ++p;  // the state letter
                    continue;
                }
                char* end = nullptr;
                long long v = strtoll(p, &end, 10);
                if (end == p) break;
                fields[f] = static_cast<u64>(v);
                p = end;
            }
            if (fields[5] == 1) return 0;
            proc.cpuSeconds = static_cast<u32>((fields[14] + fields[15] + fields[16] + fields[17]) / 100);
        }
    }
    return 1;
}

i32 SGetPROCListAt(const char* root, _ORV_ProcList& list) {
    list.count = 0;
    if (!root) return 0;
    DIR* dir = opendir(root);
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        if (list.count >= ORV_MAX_PROC) break;
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char* end = nullptr;
        long pid = strtol(e->d_name, &end, 10);
        if (*end || pid <= 0 || pid > 0x7FFFFFFF) continue;
        char path[512], statm[512], status[4096], stat[1024];
        u32 nStatm = sizeof(statm), nStatus = sizeof(status), nStat = sizeof(stat);
        snprintf(path, sizeof(path), "%s/%ld/statm", root, pid);
        i32 hasStatm = SCacheProcFile(path, statm, nStatm);
        snprintf(path, sizeof(path), "%s/%ld/status", root, pid);
        i32 hasStatus = SCacheProcFile(path, status, nStatus);
        snprintf(path, sizeof(path), "%s/%ld/stat", root, pid);
        i32 hasStat = SCacheProcFile(path, stat, nStat);
        if (!hasStatm && !hasStatus && !hasStat) continue;  // ended while we looked
        if (SParseProcess(static_cast<i32>(pid), hasStatm ? statm : nullptr, hasStatus ? status : nullptr,
                          hasStat ? stat : nullptr, list.procs[list.count]))
            ++list.count;
    }
    closedir(dir);
    return 1;
}

// ---- getters ----

i32 SGetCPULoad(_ORV_CpuInfo& info) {
    char text[4096];
    u32 size = sizeof(text);
    if (!SCacheProcFile("/proc/stat", text, size)) return 0;
    return SParseCPULoad(text, info, SGetMilliSecondes());
}

i32 SGetCPUInfo(_ORV_CpuInfo& info) {
    {
        std::lock_guard<std::mutex> guard(g_cacheLock);
        if (g_cpu.count == 0) {
            static char text[32768];
            u32 size = sizeof(text);
            if (!SCacheProcFile("/proc/cpuinfo", text, size)) return 0;
            memset(&g_cpu, 0, sizeof(g_cpu));
            SParseCPUInfo(text, g_cpu);
            if (!SGetCPULoad(g_cpu)) return 0;
        }
        if (info.count == 0) info = g_cpu;
    }
    return SGetCPULoad(info);
}

i32 SGetNETInfo(_ORV_NetInfo& info) {
    {
        std::lock_guard<std::mutex> guard(g_cacheLock);
        if (g_net.count == 0) {
            memset(&g_net, 0, sizeof(g_net));
            g_net.lastSample = static_cast<u32>(SGetTime());
            SGetComputerName(g_net.hostName, sizeof(g_net.hostName));
            ProbeInterfaces(g_net, kNetNames, ORV_MAX_NETIF);
            struct utsname u;
            if (uname(&u) == 0) {
                char sys[sizeof(u.sysname) + sizeof(u.machine) + sizeof(u.release) + 3];
                snprintf(sys, sizeof(sys), "%s_%s_%s", u.sysname, u.machine, u.release);
                CopyCut(g_net.sysName, sizeof(g_net.sysName), sys);
            }
            char text[8192];
            u32 size = sizeof(text);
            if (SCacheProcFile("/proc/net/dev", text, size))
                SParseNETDev(text, g_net, static_cast<u32>(SGetTime()));
        }
        if (info.count == 0) info = g_net;
    }
    char text[8192];
    u32 size = sizeof(text);
    if (!SCacheProcFile("/proc/net/dev", text, size)) return 0;
    return SParseNETDev(text, info, static_cast<u32>(SGetTime()));
}

i32 SGetMEMInfo(_ORV_MemInfo& info) {
    char text[4096];
    u32 size = sizeof(text);
    if (!SCacheProcFile("/proc/meminfo", text, size)) return 0;
    return SParseMEMInfo(text, info);
}

i32 SGetDISKInfo(_ORV_DiskInfo& info) {
    char text[4096];
    u32 size = sizeof(text);
    if (!SCacheProcFile("/proc/mounts", text, size)) return 0;
    return SParseMounts(text, info, StatfsQuery);
}

i32 SGetPROCList(_ORV_ProcList& list) {
    SGetPROCListAt("/proc", list);
    return 1;
}

i32 SGetDISPInfo(_ORV_DispInfo& info) {
    info.found = 0;
    info.desc[0] = 0;
    SSysCommand cmd;
    if (!cmd.Execute("lspci | grep VGA")) return 0;
    i32 code = 0;
    // Through the command, so that it knows its child is reaped and Close never signals that id again.
    if (cmd.Wait(code, 1000)) {
        info.found = 1;
        char line[1024];
        if (cmd.ReadLine(line, sizeof(line))) {
            if (const char* c = strstr(line, "controller:")) {
                if (const char* d = strstr(c, ": ")) CopyLine(info.desc, 61, d + 2);
            }
        }
    }
    cmd.Close();
    return 0;
}

i32 SSysInfoInit() {
    _ORV_CpuInfo cpu;
    memset(&cpu, 0, sizeof(cpu));
    SGetCPUInfo(cpu);
    _ORV_NetInfo net;
    memset(&net, 0, sizeof(net));
    SGetNETInfo(net);
    return 1;
}

i32 SGetUserName(char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    struct passwd pw, *found = nullptr;
    char scratch[4096];
    if (getpwuid_r(geteuid(), &pw, scratch, sizeof(scratch), &found) != 0 || !found || !found->pw_name) return 0;
    CopyCut(buffer, size, found->pw_name);
    return 1;
}

i32 SGetComputerName(char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    char host[256];
    if (gethostname(host, sizeof(host)) != 0) return 0;
    host[sizeof(host) - 1] = 0;
    CopyCut(buffer, size, host);
    return 1;
}
