// The process-wide list of running maps: which world core runs each (template, instance) map.
#pragma once
#include <map>
#include <mutex>
#include <utility>

#include "platform/base.h"

// Which world runs each (template, instance): written by the worlds' map sets, read by the center's manager.
// Below both sides, so that the center's modules read it without the worlds' maps. Any thread.
class SRunningMapList {
public:
    static void Set(u32 templateId, u32 instanceId, u32 worldId) {
        std::lock_guard<std::mutex> g(Mu());
        List()[{templateId, instanceId}] = worldId;
    }
    static void Erase(u32 templateId, u32 instanceId) {
        std::lock_guard<std::mutex> g(Mu());
        List().erase({templateId, instanceId});
    }
    // The world of the instance (instance 0: the template's lowest-numbered one, written to instanceOut);
    // 0 when none.
    static u32 Find(u32 templateId, u32 instanceId, u32* instanceOut) {
        std::lock_guard<std::mutex> g(Mu());
        auto it = instanceId != 0 ? List().find({templateId, instanceId}) : List().lower_bound({templateId, 0u});
        if (it == List().end() || it->first.first != templateId) return 0;
        if (instanceOut) *instanceOut = it->first.second;
        return it->second;
    }

private:
    static std::mutex& Mu() {
        static std::mutex mu;
        return mu;
    }
    static std::map<std::pair<u32, u32>, u32>& List() {
        static std::map<std::pair<u32, u32>, u32> list;
        return list;
    }
};
