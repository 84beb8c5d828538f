#include "platform/pipe.h"

#include <unistd.h>

#include "platform/file.h"

i32 SPipeCreate(SPIPEHANDLE& pipe) {
    i32 fds[2];
    if (::pipe(fds) != 0) {
        pipe.rd = pipe.wr = -1;
        return 0;
    }
    pipe.rd = fds[0];
    pipe.wr = fds[1];
    return 1;
}

i32 SPipeRead(SPIPEHANDLE& pipe, void* buffer, u32 length, u32& count) {
    return SFileRead(pipe.rd, buffer, length, count);
}

i32 SPipeWrite(SPIPEHANDLE& pipe, const void* buffer, u32 length, u32& count) {
    return SFileWrite(pipe.wr, buffer, length, count);
}

void SPipeClose(SPIPEHANDLE& pipe) {
    SFileClose(pipe.rd);
    SFileClose(pipe.wr);
    pipe.rd = pipe.wr = -1;
}

i32 SDupHandle(i32 fd, i32& target) {
    if (fd < 0) return 0;
    i32 r = target == -1 ? dup(fd) : dup2(fd, target);
    if (r < 0) return 0;
    target = r;
    return 1;
}

i32 SGetStdHandle(i32 kind) {
    return kind >= 0 && kind <= 2 ? kind : -1;
}

void SHandleNoInhirt(i32) {}
