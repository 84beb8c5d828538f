/*
 * Forwards packet, raw-byte and state calls to the engine together with the slot index and
 * generation stored by Bind, so the engine can match the handle against the slot's present
 * connection. With no engine bound these calls return 0 or null. Addresses never involve the
 * engine: they are a copy that ReInit takes from the socket.
 */
#include "net/net_connection.h"

#include "net/aeio_modle.h"
#include "net/sock.h"

#include <cstring>

i32 SAEIOCnn::SendPak(const u8* body, u32 length) {
    return m_engine ? m_engine->SendPak(m_index, m_gen, body, length) : 0;
}

const u8* SAEIOCnn::RecvPak(u32& length) {
    length = 0;
    return m_engine ? m_engine->RecvPak(m_index, m_gen, length) : nullptr;
}

i32 SAEIOCnn::Send(const u8* bytes, u32 length) {
    return m_engine ? m_engine->Send(m_index, m_gen, bytes, length) : 0;
}

const u8* SAEIOCnn::Recv(u32 length) { return m_engine ? m_engine->Recv(m_index, m_gen, length) : nullptr; }

i32 SAEIOCnn::Shutdown() { return m_engine ? m_engine->Shutdown(m_index, m_gen) : 0; }

i32 SAEIOCnn::IsConnected() { return m_engine ? m_engine->IsConnected(m_index, m_gen) : 0; }

u16 SAEIOCnn::GetPeerInfo(const char*& address, u16& port) {
    address = m_peerAddr;
    port = m_peerPort;
    return m_peerPort;
}

u16 SAEIOCnn::GetLocalInfo(const char*& address, u16& port) {
    address = m_localAddr;
    port = m_localPort;
    return m_localPort;
}

void SAEIOCnn::Bind(SAEIOModle* engine, i32 index, u32 gen) {
    m_engine = engine;
    m_index = index;
    m_gen = gen;
}

i32 SAEIOCnn::ReInit(i32 sock) {
    // Clearing first keeps an earlier connection's addresses from surviving a failed query.
    ClearInfo();
    if (!SSockGetPeerInfo(sock, m_peerAddr, sizeof(m_peerAddr), m_peerPort)) return 0;
    return SSockGetInfo(sock, m_localAddr, sizeof(m_localAddr), m_localPort);
}

void SAEIOCnn::ClearInfo() {
    std::memset(m_peerAddr, 0, sizeof(m_peerAddr));
    std::memset(m_localAddr, 0, sizeof(m_localAddr));
    m_peerPort = 0;
    m_localPort = 0;
}
