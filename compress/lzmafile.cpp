/*
 * Encodes or decodes a whole file between two descriptors. LzmaExc checks the command, opens both
 * files, picks Encode or Decode, then closes them and removes the output on failure. Encode lets
 * the SDK pull and push data through the stream callbacks, while Decode runs its own loop over two
 * 64 KiB buffers. Both use the same 13-byte header and leave the descriptors for LzmaExc to close.
 */
#include "compress/lzmafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lzma/LzmaDec.h"
#include "lzma/LzmaEnc.h"

namespace {

constexpr size_t kBufSize = 65536;
constexpr u32 kHeaderSize = LZMA_PROPS_SIZE + 8;

void* SzAlloc(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void SzFree(void*, void* p) { std::free(p); }
ISzAlloc g_alloc = {SzAlloc, SzFree};

// write may take only part of the data, so the loop goes on from where it stopped. An interrupted
// call is repeated, and a result of 0 counts as failure so the loop cannot spin.
bool WriteAll(int fd, const void* buf, size_t len) {
    const u8* p = static_cast<const u8*>(buf);
    while (len) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Returns 0 at the end of input and a negative value on error. It may return fewer bytes than
// asked, so a caller that needs an exact count must loop.
ssize_t ReadSome(int fd, void* buf, size_t len) {
    for (;;) {
        ssize_t n = ::read(fd, buf, len);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// The SDK's stream callbacks over descriptors; the SDK hands back the address of the vtable member.
struct FdInStream {
    // Must stay the first member: FdRead casts the address of vt back to the whole struct.
    ISeqInStream vt;
    int fd;
};
struct FdOutStream {
    ISeqOutStream vt;
    int fd;
};

SRes FdRead(void* p, void* buf, size_t* size) {
    ssize_t n = ReadSome(static_cast<FdInStream*>(p)->fd, buf, *size);
    if (n < 0) {
        *size = 0;
        return SZ_ERROR_READ;
    }
    *size = static_cast<size_t>(n);
    return SZ_OK;
}

size_t FdWrite(void* p, const void* buf, size_t size) {
    // A result below size makes the SDK stop with a write error.
    return WriteAll(static_cast<FdOutStream*>(p)->fd, buf, size) ? size : 0;
}

bool Encode(int in, int out) {
    struct stat st;
    if (::fstat(in, &st) != 0) return false;
    CLzmaEncHandle enc = LzmaEnc_Create(&g_alloc);
    if (!enc) return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.numThreads = 1;
    bool ok = LzmaEnc_SetProps(enc, &props) == SZ_OK;
    Byte header[kHeaderSize];
    SizeT propsLen = LZMA_PROPS_SIZE;
    ok = ok && LzmaEnc_WriteProperties(enc, header, &propsLen) == SZ_OK && propsLen == LZMA_PROPS_SIZE;
    u64 size = static_cast<u64>(st.st_size);
    // Lowest byte first: a size of 300 (0x12C) is stored as 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) header[LZMA_PROPS_SIZE + i] = static_cast<Byte>(size >> (8 * i));
    ok = ok && WriteAll(out, header, kHeaderSize);
    if (ok) {
        FdInStream is{{FdRead}, in};
        FdOutStream os{{FdWrite}, out};
        ok = LzmaEnc_Encode(enc, &os.vt, &is.vt, nullptr, &g_alloc, &g_alloc) == SZ_OK;
    }
    LzmaEnc_Destroy(enc, &g_alloc, &g_alloc);
    return ok;
}

bool Decode(int in, int out) {
    Byte header[kHeaderSize];
    size_t got = 0;
    while (got < kHeaderSize) {
        ssize_t n = ReadSome(in, header + got, kHeaderSize - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    u64 size = 0;
    for (int i = 0; i < 8; ++i) size |= static_cast<u64>(header[LZMA_PROPS_SIZE + i]) << (8 * i);
    const bool known = size != ~0ull;
    CLzmaDec dec;
    LzmaDec_Construct(&dec);
    if (LzmaDec_Allocate(&dec, header, LZMA_PROPS_SIZE, &g_alloc) != SZ_OK) return false;
    LzmaDec_Init(&dec);
    Byte* inBuf = static_cast<Byte*>(std::malloc(kBufSize));
    Byte* outBuf = static_cast<Byte*>(std::malloc(kBufSize));
    bool ok = inBuf && outBuf;
    size_t inPos = 0, inSize = 0;
    u64 left = size;
    bool inEnd = false;
    while (ok) {
        // A known size of 0 leaves at once, with success and an empty output.
        if (known && left == 0) break;
        if (inPos == inSize && !inEnd) {
            ssize_t n = ReadSome(in, inBuf, kBufSize);
            if (n < 0) {
                ok = false;
                break;
            }
            inSize = static_cast<size_t>(n);
            inPos = 0;
            // After the end of input the decoder is still called with 0 bytes, since it may hold
            // output not yet handed over.
            inEnd = n == 0;
        }
        SizeT inProcessed = inSize - inPos;
        SizeT outProcessed = kBufSize;
        ELzmaFinishMode mode = LZMA_FINISH_ANY;
        // The last stretch is capped so that nothing past the stated size is written. For 70000
        // bytes, once 65536 are out, left is 4464, which becomes the output room.
        if (known && left < kBufSize) {
            outProcessed = static_cast<SizeT>(left);
            mode = LZMA_FINISH_END;
        }
        ELzmaStatus status;
        SRes r = LzmaDec_DecodeToBuf(&dec, outBuf, &outProcessed, inBuf + inPos, &inProcessed, mode, &status);
        inPos += inProcessed;
        if (known) left -= outProcessed;
        if (r != SZ_OK || !WriteAll(out, outBuf, outProcessed)) {
            ok = false;
            break;
        }
        if (!known && status == LZMA_STATUS_FINISHED_WITH_MARK) break;
        if (inProcessed == 0 && outProcessed == 0) {
            // No progress: the input ended before the stream did (or, with an unknown size, without its mark).
            if (!(known && left == 0)) ok = false;
            break;
        }
    }
    std::free(inBuf);
    std::free(outBuf);
    LzmaDec_Free(&dec, &g_alloc);
    return ok;
}

}  // namespace

i32 LzmaExc(i32 count, const char* const* args) {
    if ((count != 2 && count != 3) || !args || !args[0] || !args[1]) return 0;
    const char* cmd = args[0];
    if (std::strlen(cmd) != 1) return 0;
    const bool encode = cmd[0] == 'e' || cmd[0] == 'E';
    const bool decode = cmd[0] == 'd' || cmd[0] == 'D';
    if (!encode && !decode) return 0;
    int in = ::open(args[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) return 0;
    // Both directions need an output; a decode that would only test the stream is refused.
    if (count != 3 || !args[2]) {
        ::close(in);
        return 0;
    }
    // Opened only after the input, because O_TRUNC empties an existing target; a missing input
    // leaves it untouched.
    int out = ::open(args[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return 0;
    }
    bool ok = encode ? Encode(in, out) : Decode(in, out);
    ::close(in);
    // close can report a write error that write itself did not, so its result counts.
    if (::close(out) != 0) ok = false;
    // A half-written target must not pass for the real file.
    if (!ok) ::unlink(args[2]);
    return ok ? 1 : 0;
}

i32 SExcLzmaCmd(i32 count, const char* const* args) { return LzmaExc(count, args); }
