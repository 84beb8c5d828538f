#include "platform/sharememory.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Made and owned by this user, with no access for anyone else.
bool IsPrivateToUs(i32 id) {
    shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) return false;
    uid_t me = geteuid();
    return ds.shm_perm.uid == me && ds.shm_perm.cuid == me && (ds.shm_perm.mode & 077) == 0;
}

}  // namespace

i32 SShmKey(const char* name) {
    if (!name) return 0;
    u32 key = 0;
    for (; *name; ++name) key += static_cast<u32>(static_cast<i32>(static_cast<i8>(*name)));
    return static_cast<i32>(key);
}

i32 SShmCreate(const char* name, u32 size) {
    if (!name) return -1;
    key_t key = SShmKey(name);
    if (key == IPC_PRIVATE) {
        errno = EINVAL;
        return -1;
    }
    i32 id = shmget(key, size, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0) return id;
    if (errno != EEXIST) return -1;
    id = shmget(key, size, 0600);
    if (id < 0) return -1;
    if (!IsPrivateToUs(id)) {
        errno = EACCES;
        return -1;
    }
    return id;
}

i32 SShmOpen(const char* name) {
    if (!name) return -1;
    key_t key = SShmKey(name);
    if (key == IPC_PRIVATE) {
        errno = EINVAL;
        return -1;
    }
    i32 id = shmget(key, 0, 0600);
    if (id < 0) return -1;
    if (!IsPrivateToUs(id)) {
        errno = ENOENT;
        return -1;
    }
    return id;
}

u64 SShmSize(i32 id) {
    if (id < 0) return 0;
    shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0) return 0;
    return ds.shm_segsz;
}

void* SShmMap(i32 id) {
    if (id < 0) return nullptr;
    void* p = shmat(id, nullptr, 0);
    return p == reinterpret_cast<void*>(-1) ? nullptr : p;
}

i32 SShmUnmap(void* address) { return address && shmdt(address) == 0 ? 1 : 0; }

void SShmClose(i32 id) {
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}
