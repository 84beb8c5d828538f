/*
 * Exercises the socket wrappers over loopback: address text and name lookup, then a stream
 * connection, a bound listener and datagrams. A failed connect gives -1, while a failed bind or
 * send gives 0. Ports are found at run time, by reading a bound socket back with SSockGetInfo or
 * taking the one Listener got, so the tests rely on no fixed port.
 */
#include "net/sock.h"

#include "tests/net/net_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace nettest;

TEST(Sock, AddressTextRoundTripsAndIsCut) {
    EXPECT_EQ(SSockInit(), 1);
    u32 ip = SSockStrToIP("10.1.2.3");
    char text[20];
    EXPECT_EQ(SSockIPToStr(ip, text, sizeof(text)), 19);
    EXPECT_STREQ(text, "10.1.2.3");
    char small[5];
    EXPECT_EQ(SSockIPToStr(ip, small, sizeof(small)), 4);
    EXPECT_STREQ(small, "10.1");
    EXPECT_EQ(SSockStrToIP("not an address"), 0xFFFFFFFFu);
    EXPECT_EQ(SSockGetIPByName("localhost", text, sizeof(text)), 1);
    EXPECT_STREQ(text, "127.0.0.1");
    SSockUninit();
}

TEST(Sock, ConnectBindAndInfo) {
    EXPECT_EQ(SSockConnect(nullptr, 1), -1);
    EXPECT_EQ(SSockConnect("127.0.0.1", FreePort(), 1000), -1);  // refused, bounded
    Listener l;
    i32 fd = SSockConnect("127.0.0.1", l.port, 1000);
    ASSERT_GE(fd, 0);
    char text[20];
    u16 port = 0;
    EXPECT_EQ(SSockGetPeerInfo(fd, text, sizeof(text), port), 1);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(port, l.port);
    EXPECT_EQ(SSockIsClosed(fd), 0);
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    EXPECT_EQ(SSockIsClosed(pipefd[0]), 1);  // a descriptor, but no socket
    close(pipefd[0]);
    close(pipefd[1]);
    EXPECT_EQ(SSockClose(fd), 1);

    i32 s = SSockCreate(1);
    EXPECT_EQ(SSockBind(s, 0, "bogus"), 0);
    EXPECT_EQ(SSockBind(s, 0, "127.0.0.1"), 1);
    EXPECT_EQ(SSockListen(s), 1);
    EXPECT_EQ(SSockGetInfo(s, text, sizeof(text), port), 1);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_NE(port, 0);
    EXPECT_EQ(SSockCork(s), 0);
    EXPECT_EQ(SSockKeepAlive(s), 0);
    SSockClose(s);
}

TEST(Sock, Datagrams) {
    i32 a = SSockCreate(0), b = SSockCreate(0);
    ASSERT_EQ(SSockBind(a, 0, "127.0.0.1"), 1);
    char text[20];
    u16 pa = 0;
    SSockGetInfo(a, text, sizeof(text), pa);
    EXPECT_EQ(SSockSendTo(b, "dgram", 5, "bogus", pa), 0);
    ASSERT_EQ(SSockSendTo(b, "dgram", 5, "127.0.0.1", pa), 1);
    char buf[16];
    u16 from = 0;
    i32 n = -1;
    ASSERT_TRUE(WaitFor([&] { return (n = SSockRecvFrom(a, buf, sizeof(buf), text, sizeof(text), from)) > 0; }));
    EXPECT_EQ(std::string(buf, 5), "dgram");
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_NE(from, 0);
    // The one datagram is already taken, so this returns 0; a null address buffer of size 0 is
    // accepted.
    EXPECT_EQ(SSockRecvFrom(a, buf, sizeof(buf), nullptr, 0, from), 0);
    SSockClose(a);
    SSockClose(b);
}
