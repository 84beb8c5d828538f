#include "core/logiccfg.h"

#include "core/cfg_updater.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

ILogicCfgMgr* g_CfgMgr = nullptr;

namespace {

std::atomic<SLogicCfgLogFn> g_logFn{nullptr};

void WriteCfgLog(const char* text) {
    SLogicCfgLogFn fn = g_logFn.load(std::memory_order_acquire);
    if (fn) {
        fn(text);
    } else {
        std::fputs(text, stderr);
    }
}

// One registered table. Items live as long as the manager, even after UegCfg, because readers and writers
// point at them.
struct SLogicCfgItem {
    std::atomic<ILogicCfg*> current{nullptr};
    std::atomic<i32> readers{0};
    std::atomic<i32> switched{0};
    u32 firstPass = 1;
    ILogicCfgCreator* creator = nullptr;
    std::string name;
    // Orders a switching reader against a publication or its cancel, so that a reader never takes a version
    // that a cancel is about to free. Only switches, publications and reader releases take it, never plain
    // reads.
    std::mutex publish;
    // Raised by every publication, cancel and unload (under publish): a reader counts in switched exactly
    // while the generation it switched in is the current one, so its release can take itself back out.
    u64 generation = 0;
};

class SLogicCfgReader final : public SOrvaneImpl<ILogicCfgReader> {
public:
    explicit SLogicCfgReader(SLogicCfgItem* item) : m_item(item) {
        m_item->readers.fetch_add(1, std::memory_order_acq_rel);
        DoUpdate();
    }
    // A released reader that had switched leaves both counts; otherwise the update would count it among the
    // switched and free the version another reader still shows.
    ~SLogicCfgReader() override {
        std::lock_guard<std::mutex> hold(m_item->publish);
        if (m_version && m_generation == m_item->generation)
            m_item->switched.fetch_sub(1, std::memory_order_acq_rel);
        m_item->readers.fetch_sub(1, std::memory_order_acq_rel);
    }

    ILogicCfg* GetCfg() const override { return m_version; }
    u32 CheckUpdate() override { return m_item->current.load(std::memory_order_acquire) != m_version ? 1 : 0; }
    void DoUpdate() override {
        if (m_item->current.load(std::memory_order_acquire) == m_version) return;
        std::lock_guard<std::mutex> hold(m_item->publish);
        ILogicCfg* now = m_item->current.load(std::memory_order_acquire);
        if (now == m_version) return;
        m_version = now;
        m_generation = m_item->generation;
        m_item->switched.fetch_add(1, std::memory_order_acq_rel);
    }

private:
    SLogicCfgItem* m_item;
    ILogicCfg* m_version = nullptr;
    u64 m_generation = 0;
};

class SLogicCfgWriter final : public SOrvaneImpl<ILogicCfgWriter> {
public:
    explicit SLogicCfgWriter(SLogicCfgItem* item) : m_item(item) {}
    // Neither version is touched: a published one belongs to the item, a replaced one that was never freed
    // stays alive for the readers still on it.
    ~SLogicCfgWriter() override {
        // An unpublished new version is ours alone.
        if (m_new && !m_published) m_new->Release();
    }

    void PreUpdate() override {
        if (m_new && !m_published) m_new->Release();
        m_new = m_item->creator ? m_item->creator->Create() : nullptr;
        m_published = 0;
        m_replaced = nullptr;
        if (m_new) m_new->Preload();
    }

    u32 BeginUpdate() override {
        if (!m_new || m_published) return 0;
        ILogicCfg* old = m_item->current.load(std::memory_order_acquire);
        if (!m_new->Reload(old)) {
            m_new->Release();
            m_new = nullptr;
            return 0;
        }
        std::lock_guard<std::mutex> hold(m_item->publish);
        m_replaced = old;
        ++m_item->generation;
        m_item->switched.store(0, std::memory_order_release);
        m_item->current.store(m_new, std::memory_order_release);
        m_published = 1;
        return 1;
    }

    u32 CanFinish() override { return Settled() ? 1 : 0; }

    u32 EndUpdate() override {
        if (Settled() && m_replaced) {
            m_replaced->Release();
            m_replaced = nullptr;
        }
        return 1;
    }

    u32 CancelUpdate() override {
        std::lock_guard<std::mutex> hold(m_item->publish);
        if (m_item->switched.load(std::memory_order_acquire) > 0) return 0;
        if (!m_published || !m_replaced) return 1;
        m_item->current.store(m_replaced, std::memory_order_release);
        ++m_item->generation;
        m_new->Release();
        m_new = nullptr;
        m_replaced = nullptr;
        m_published = 0;
        return 1;
    }

private:
    // Both counts under the lock: a reader released between two plain loads could make them look equal.
    bool Settled() const {
        std::lock_guard<std::mutex> hold(m_item->publish);
        return m_item->switched.load(std::memory_order_acquire) == m_item->readers.load(std::memory_order_acquire);
    }

    SLogicCfgItem* m_item;
    ILogicCfg* m_new = nullptr;
    ILogicCfg* m_replaced = nullptr;
    u32 m_published = 0;
};

class SLogicCfgMgr final : public SOrvaneImpl<ILogicCfgMgr> {
public:
    ~SLogicCfgMgr() override { UnloadAll(); }

    u32 RegCfg(const char* name, ILogicCfgCreator* creator, u32 firstPass) override {
        if (!name || !*name || !creator) return 0;
        if (m_registry.count(name)) return 0;
        auto item = std::make_unique<SLogicCfgItem>();
        item->name = name;
        item->creator = creator;
        item->firstPass = firstPass ? 1 : 0;
        m_registry[item->name] = item.get();
        m_items.push_back(std::move(item));
        m_order.push_back(name);
        return 1;
    }

    void UegCfg(const char* name) override {
        SLogicCfgItem* item = Find(name);
        if (!item) return;
        ILogicCfg* cur = item->current.exchange(nullptr, std::memory_order_acq_rel);
        if (cur) cur->Release();
        m_registry.erase(item->name);
        for (auto it = m_order.begin(); it != m_order.end(); ++it) {
            if (*it == item->name) {
                m_order.erase(it);
                break;
            }
        }
    }

    ILogicCfgReader* AquireCfgReader(const char* name) override {
        SLogicCfgItem* item = Find(name);
        return item ? new SLogicCfgReader(item) : nullptr;
    }

    ILogicCfgWriter* AquireCfgWriter(const char* name) override {
        SLogicCfgItem* item = Find(name);
        return item ? new SLogicCfgWriter(item) : nullptr;
    }

    ILogicCfgUpdater* AquireCfgUpdater(u32 reloadPaks) override { return new SLogicCfgUpdater(this, reloadPaks); }

    u32 LoadAll() override {
        for (u32 pass = 1;; pass = 0) {
            for (const std::string& name : m_order) {
                SLogicCfgItem* item = Find(name.c_str());
                if (!item || item->firstPass != pass) continue;
                if (!LoadOne(item)) {
                    std::string line = name + " Cfg Load Failed\n";
                    WriteCfgLog(line.c_str());
                    return 0;
                }
            }
            if (pass == 0) break;
        }
        return 1;
    }

    u32 CalcMemUsed() const override {
        u32 sum = 0;
        for (const auto& entry : m_registry) {
            ILogicCfg* cur = entry.second->current.load(std::memory_order_acquire);
            if (cur) sum += cur->GetMemUsed();
        }
        return sum;
    }

    void UnloadAll() override {
        for (const auto& item : m_items) {
            ILogicCfg* cur = nullptr;
            {
                std::lock_guard<std::mutex> hold(item->publish);
                cur = item->current.exchange(nullptr, std::memory_order_acq_rel);
                item->switched.store(0, std::memory_order_release);
                ++item->generation;
            }
            if (cur) cur->Release();
        }
    }

private:
    SLogicCfgItem* Find(const char* name) const {
        if (!name) return nullptr;
        auto it = m_registry.find(name);
        return it == m_registry.end() ? nullptr : it->second;
    }

    static u32 LoadOne(SLogicCfgItem* item) {
        SLogicCfgWriter writer(item);
        writer.PreUpdate();
        if (!writer.BeginUpdate() || !writer.CanFinish()) return 0;
        writer.EndUpdate();
        return 1;
    }

    std::vector<std::unique_ptr<SLogicCfgItem>> m_items;
    std::map<std::string, SLogicCfgItem*> m_registry;
    std::vector<std::string> m_order;
};

}  // namespace

ILogicCfgMgr* SCreateLogicCfgMgr() { return new SLogicCfgMgr(); }

void SSetLogicCfgLog(SLogicCfgLogFn fn) { g_logFn.store(fn, std::memory_order_release); }

void SWriteLogicCfgLog(const char* text) {
    if (!text) return;
    if (SLogicCfgLogFn fn = g_logFn.load(std::memory_order_acquire)) fn(text);
    else std::fprintf(stderr, "%s\n", text);
}
