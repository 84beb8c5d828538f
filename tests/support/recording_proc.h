// A data connection that queues nothing: it keeps every call it is handed as text ("Name a1,a2,...") and can
// refuse chosen ones, for tests that check what a module asks of the database. Swap it into a core with
// SServerCore::SwapDataProcedure.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/server_core.h"
#include "db/db_procedure.h"

namespace orvtest {

class RecordingProc final : public IProcedure, public IProcArgs {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    IProcArgs* GetArgsInterface() override { return this; }
    // Refuses the call when its 1-based number among the calls of that name is refuseNth of refuseName.
    i32 CallProcedure() override {
        if (onCall) onCall(m_name);
        const u32 nth = ++m_seen[m_name];
        if (m_name == refuseName && nth == refuseNth) return 0;
        calls.push_back(m_text);
        contexts.push_back(m_ctx);
        return 1;
    }
    IProcResult* GetResult() override { return nullptr; }

    i32 Begin(const char* name) override {
        m_name = name ? name : "";
        m_text = m_name;
        m_args = 0;
        return 1;
    }
    i32 End(const void* ctx, u32 len) override {
        m_ctx.assign(static_cast<const char*>(ctx), ctx ? len : 0);
        return 1;
    }
    i32 Push(SNull) override { return Add("NULL"); }
    i32 Push(SBinary b) override {
        blobs.emplace_back(static_cast<const char*>(b.data), b.length);
        return Add("bin" + std::to_string(b.length));
    }
    i32 Push(char v) override { return Add(std::to_string(v)); }
    i32 Push(unsigned char v) override { return Add(std::to_string(v)); }
    i32 Push(short v) override { return Add(std::to_string(v)); }
    i32 Push(unsigned short v) override { return Add(std::to_string(v)); }
    i32 Push(int v) override { return Add(std::to_string(v)); }
    i32 Push(unsigned int v) override { return Add(std::to_string(v)); }
    i32 Push(long long v) override { return Add(std::to_string(v)); }
    i32 Push(unsigned long long v) override { return Add(std::to_string(v)); }
    i32 Push(const char* v) override { return Add(v ? std::string("'") + v + "'" : "NULL"); }
    i32 Push(char* v) override { return Push(static_cast<const char*>(v)); }
    using IProcArgs::Push;

    // The calls kept whose name is name, in order.
    std::vector<std::string> Named(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, name.size(), name) == 0 && (c.size() == name.size() || c[name.size()] == ' '))
                out.push_back(c);
        return out;
    }
    void Clear() {
        calls.clear();
        contexts.clear();
        blobs.clear();
        m_seen.clear();
    }

    std::vector<std::string> calls;
    std::vector<std::string> contexts;  // the context bytes of each kept call
    // Every blob pushed, in order.
    std::vector<std::string> blobs;
    // Runs as each call is queued (after its arguments were taken).
    std::function<void(const std::string& name)> onCall;
    std::string refuseName;
    u32 refuseNth = 0;

private:
    i32 Add(const std::string& t) {
        m_text += (m_args++ ? "," : " ") + t;
        return 1;
    }
    std::string m_name, m_text, m_ctx;
    u32 m_args = 0;
    std::map<std::string, u32> m_seen;
};

// A bare runner core whose data connection is a RecordingProc. It is no center core, so lookups of the
// center's modules find none.
class SRecordingProcCore final : public SServerCore {
public:
    SRecordingProcCore() : SServerCore(SRCT_WORLD) { SwapDataProcedure(&proc); }
    ~SRecordingProcCore() override { SwapDataProcedure(nullptr); }
    void CoreProc(const std::atomic<u32>*) override {}
    RecordingProc proc;

protected:
    void ProcessDbRet(IProcResult*) override {}
};

}  // namespace orvtest
