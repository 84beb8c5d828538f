#include "pak/pak_downloader.h"

#include <cstring>

#include "compress/lzmafile.h"
#include "pak/pak_mini.h"
#include "pak/pakfile.h"
#include "pak/pakfile_mgr.h"
#include "platform/file.h"
#include "platform/time.h"

namespace {

// A fetched file is installed only as a whole mini file that matches its download description.
bool Trusted(SPakfileMgr* mgr, const std::string& path, const std::string& file) {
    u32 crc = 0;
    SVERSION want{};
    if (!mgr->GetDownloadExpect(path.c_str(), crc, want)) return false;
    void* mini = SPakMiniOpen(file.c_str());
    if (!mini) return false;
    SVERSION have{};
    SPakMiniReadVersion(mini, &have);
    bool ok = SPakMiniChkCRC(mini) && SPakMiniGetCRC(mini) == crc && have.major == want.major &&
              have.minor == want.minor && have.revision == want.revision && have.build == want.build;
    SPakMiniClose(mini);
    return ok;
}

}  // namespace

SPakDownloader::SPakDownloader(SPakfileMgr* manager) : m_mgr(manager), m_ringMemory(kRingBytes) {
    m_events.Init(m_ringMemory.data(), kRingBytes, kRingMaxPacket);
    memset(&m_popped, 0, sizeof(m_popped));
}

SPakDownloader::~SPakDownloader() {
    Unit();
    m_events.Clear();
}

u32 SPakDownloader::Init(const char*, const char*) { return 1; }

void SPakDownloader::Unit() {
    m_stop.store(1, std::memory_order_release);
    Kill();
    Join();
}

u32 SPakDownloader::PushTask(const char* path, u32 append) {
    if (!path || !*path) return 0;
    m_taskLock.Lock();
    if (append)
        m_tasks.push_back(SPakDownloadTask{path, 1});
    else
        m_tasks.push_front(SPakDownloadTask{path, 1});
    m_taskLock.Unlock();
    return 1;
}

void SPakDownloader::CancelTask(const char* path) {
    if (!path || !*path) return;
    m_taskLock.Lock();
    m_tasks.remove_if([path](const SPakDownloadTask& t) { return t.path == path; });
    m_tasks.push_front(SPakDownloadTask{path, 2});
    m_taskLock.Unlock();
}

std::vector<SPakDownloader::SPakDownloadTask> SPakDownloader::GetTasks() {
    m_taskLock.Lock();
    std::vector<SPakDownloadTask> v(m_tasks.begin(), m_tasks.end());
    m_taskLock.Unlock();
    return v;
}

const SPakDownloadEvent* SPakDownloader::PopEvent() {
    u32 len = 0;
    u8* body = m_events.RecvPak(len);
    if (!body || len != sizeof(SPakDownloadEvent)) return nullptr;
    memcpy(&m_popped, body, sizeof(m_popped));
    return &m_popped;
}

void SPakDownloader::SendCommonEvent(const char* path, i32 kind, i64 first, i64 second) {
    SPakDownloadEvent e;
    memset(&e, 0, sizeof(e));
    e.kind = static_cast<u32>(kind);
    if (path) {
        size_t n = strnlen(path, sizeof(e.path) - 1);
        memcpy(e.path, path, n);
    }
    e.first = first;
    e.second = second;
    m_events.SendPak(&e, sizeof(e));
}

void SPakDownloader::OnProcess(i64 first, i64 second) { SendCommonEvent(m_path.c_str(), 2, first, second); }

void SPakDownloader::OnRateChg(i64 first) { SendCommonEvent(m_path.c_str(), 3, first, 0); }

void SPakDownloader::SetTransfer(const char* path, const char* fetched, const char* temp, u32 compressed, int fd) {
    m_path = path ? path : "";
    m_fetched = fetched ? fetched : "";
    m_temp = temp ? temp : "";
    m_compressed = compressed;
    m_fd = fd;
}

void SPakDownloader::ClearDlParams() {
    m_path.clear();
    m_fetched.clear();
    m_temp.clear();
    m_fd = -1;
}

void SPakDownloader::OnEndDownload(u32 ok) {
    SFileClose(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) SDirDelete(m_temp.c_str());
    if (!ok) {
        SendCommonEvent(m_path.c_str(), 1, 0, 0);
        ClearDlParams();
        return;
    }
    std::string installed = m_fetched;
    if (m_compressed) {
        installed = m_fetched + ".ctmp";
        const char* args[3] = {"d", m_fetched.c_str(), installed.c_str()};
        i32 unpacked = SExcLzmaCmd(3, args);
        SDirDelete(m_fetched.c_str());
        if (!unpacked) {
            SendCommonEvent(m_path.c_str(), 1, 0, 0);
            ClearDlParams();
            return;
        }
    }
    if (!Trusted(m_mgr, m_path, installed)) {
        SendCommonEvent(m_path.c_str(), 1, 0, 0);
        SDirDelete(installed.c_str());
        ClearDlParams();
        return;
    }
    SPakCombineTask task{m_path, installed, 0};
    if (!DoCombine(task)) m_combine.push_back(task);
    ClearDlParams();
}

u32 SPakDownloader::DoCombine(SPakCombineTask& task) {
    char folder[256];
    SPakfileMgr::MiniFolder(task.path.c_str(), folder);
    if ((!folder[0] || SDirCreate(folder, 0)) && m_mgr->ExchgMini(task.path.c_str(), task.fetched.c_str())) {
        SDirDelete(task.fetched.c_str());
        SendCommonEvent(task.path.c_str(), 0, 0, 0);
        return 1;
    }
    task.retryAt = SGetMilliSecondes() + 100;
    return 0;
}

void SPakDownloader::Combine() {
    u32 now = SGetMilliSecondes();
    for (auto it = m_combine.begin(); it != m_combine.end();) {
        // Due when the retry time is not later than now (compared by unsigned difference).
        bool due = it->retryAt == 0 || static_cast<i32>(now - it->retryAt) >= 0;
        if (due && DoCombine(*it))
            it = m_combine.erase(it);
        else
            ++it;
    }
}

u32 SPakDownloader::ChkCpyLocal(const char* path) {
    if (!path || !*path) return 0;
    char folder[256];
    SPakfileMgr::MiniFolder(path, folder);
    if (!(!folder[0] || SDirCreate(folder, 0))) return 0;
    char to[256];
    if (!m_mgr->FormMiniName(path, to)) return 0;
    const char* name = strrchr(to, '/');
    name = name ? name + 1 : to;
    std::string from = m_mgr->GetPakDir() + "/" + name;
    if (from.size() > 255) return 0;
    return SDirMove(from.c_str(), to, 1) ? 1 : 0;
}
