/*
 * Checks, byte for byte, the documents an XML writer builds in a fixed-size buffer of 256 bytes,
 * or of the size given to the constructor. AddElement leaves its start tag open so that attributes
 * can follow; text, a child or EndElement then closes it. The failing writer calls whose length is
 * checked here return 0 and leave an empty document, not a partial one, after which the same
 * object can start afresh.
 */
#include "platform/xmlserializer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Doc(const SXmlSerialize& x) { return std::string(x.GetText(), x.GetLength()); }

}  // namespace

TEST(Xml, DocumentBytes) {
    SXmlSerialize x;
    EXPECT_EQ(x.AddElement("SvrMsg"), 1);
    EXPECT_EQ(x.SetAttribute("SId", 5), 1);
    EXPECT_EQ(x.EndElement(), 1);
    EXPECT_EQ(Doc(x), "<SvrMsg SId=\"5\"></SvrMsg>");

    SXmlSerialize n;
    n.AddElement("outer");
    n.AddElement("inner");
    n.SetText("abc");
    n.EndElement();
    n.AddElement("empty");
    n.EndElement();
    EXPECT_EQ(n.EndElement(), 1);
    EXPECT_EQ(Doc(n), "<outer><inner>abc</inner><empty></empty></outer>");
    // Doc() takes its length from GetLength, so this also checks that the terminating zero stands
    // exactly there.
    EXPECT_STREQ(n.GetText(), Doc(n).c_str());
}

TEST(Xml, AttributeAndTextForms) {
    SXmlSerialize x(1024);
    x.AddElement("m");
    x.SetAttribute("s", "txt");
    x.SetAttribute("a", u64(18446744073709551615ULL));
    // Written as a subtraction because 9223372036854775808 on its own does not fit a signed 64-bit
    // literal.
    x.SetAttribute("b", i64(-9223372036854775807LL - 1));
    x.SetAttribute("c", u32(4294967295u));
    x.SetAttribute("d", i32(-2147483647 - 1));
    x.AddElement("n");
    // Each SetText appends to the element's text, so 1, -2, 3 and -4 run together as "1-23-4". The
    // casts pick the overload.
    x.SetText(u64(1));
    x.SetText(i64(-2));
    x.SetText(u32(3));
    x.SetText(i32(-4));
    x.EndElement();
    EXPECT_EQ(x.EndElement(), 1);
    EXPECT_EQ(Doc(x), "<m s=\"txt\" a=\"18446744073709551615\" b=\"-9223372036854775808\" c=\"4294967295\" "
                      "d=\"-2147483648\"><n>1-23-4</n></m>");
}

TEST(Xml, Base64) {
    // Input lengths of 1, 2, 3 and 4 bytes cover both kinds of padding and none; empty input
    // succeeds and adds nothing.
    struct {
        std::string in, out;
    } cases[] = {{"\xFF", "/w=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {"", ""}};
    for (const auto& c : cases) {
        SXmlSerialize x;
        x.AddElement("d");
        EXPECT_EQ(x.SetText(reinterpret_cast<const u8*>(c.in.data()), static_cast<u32>(c.in.size())), 1);
        x.EndElement();
        EXPECT_EQ(Doc(x), "<d>" + c.out + "</d>");
    }
    char out[9];
    // room goes in as the buffer size and comes back as the text length: 6 bytes make 8
    // characters, and the zero takes the ninth byte.
    u32 room = 9;
    EXPECT_EQ(SXmlSerialize::Base64Encode("abcdef", 6, out, room), 1);
    EXPECT_EQ(room, 8u);
    EXPECT_STREQ(out, "YWJjZGVm");
    room = 8;  // no byte left for the zero
    EXPECT_EQ(SXmlSerialize::Base64Encode("abcdef", 6, out, room), 0);
    // Restored to a sufficient size, so that only the null input can cause the failure.
    room = 9;
    EXPECT_EQ(SXmlSerialize::Base64Encode(nullptr, 6, out, room), 0);
}

TEST(Xml, TextsAndValuesAreEscaped) {
    SXmlSerialize x(512);
    x.AddElement("chat");
    x.SetAttribute("from", "a\"b'c");
    x.SetText("<x> & 'y' \"z\"");
    x.EndElement();
    EXPECT_EQ(Doc(x), "<chat from=\"a&quot;b&apos;c\">&lt;x&gt; &amp; &apos;y&apos; &quot;z&quot;</chat>");
}

TEST(Xml, CodePageTextIsConvertedThenEscaped) {
    SXmlSerialize x;
    x.AddElement("name");
    EXPECT_EQ(x.SetText("a<\xD6\xD0", "GBK"), 1);
    x.EndElement();
    EXPECT_EQ(Doc(x), "<name>a&lt;\xE4\xB8\xAD</name>");
    SXmlSerialize bad;
    bad.AddElement("name");
    EXPECT_EQ(bad.SetText("\xD6", "GBK"), 0);  // a cut double-byte character
    EXPECT_EQ(bad.GetLength(), 0u);
    // Escapes that no longer fit erase the document.
    SXmlSerialize tight;
    tight.AddElement("t");
    // Unescaped, the 250 bytes would fit after "<t>"; as "&amp;" they need 1250.
    EXPECT_EQ(tight.SetText(std::string(250, '&').c_str(), "GBK"), 0);
    EXPECT_EQ(tight.GetLength(), 0u);
}

TEST(Xml, OverflowErasesTheDocument) {
    // "<r>" leaves 253 bytes; a text may use 252 of them, keeping a byte for the terminating zero.
    SXmlSerialize x;
    x.AddElement("r");
    EXPECT_EQ(x.SetText(std::string(252, 'a').c_str()), 1);
    EXPECT_EQ(x.GetLength(), 255u);
    SXmlSerialize y;
    y.AddElement("r");
    EXPECT_EQ(y.SetText(std::string(253, 'a').c_str()), 0);
    EXPECT_EQ(y.GetLength(), 0u);
    EXPECT_EQ(y.GetText()[0], '\0');
    // A new document starts in the same buffer.
    y.AddElement("ok");
    y.EndElement();
    EXPECT_EQ(Doc(y), "<ok></ok>");
    // An escape that would cross the end fails the same way.
    SXmlSerialize z;
    z.AddElement("r");
    // The 248 letters and the 5 bytes of "&amp;" make 253, one more than the 252 available;
    // counted unescaped, the text would have fitted.
    EXPECT_EQ(z.SetText((std::string(248, 'a') + "&").c_str()), 0);
    EXPECT_EQ(z.GetLength(), 0u);
}

TEST(Xml, NestingAndEndLimits) {
    // The longest document here is 700 bytes, so 2048 leaves the depth limit of 100 as the only
    // reason for the 101st AddElement to fail.
    SXmlSerialize x(2048);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(x.AddElement("e"), 1) << i;
    EXPECT_EQ(x.GetLength(), 100 * 2u + 99);  // "<e" each, ">" closing each parent
    EXPECT_EQ(x.AddElement("e"), 0);
    EXPECT_EQ(x.GetLength(), 0u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(x.AddElement("e"), 1) << i;  // the depth was reset too
    for (int i = 0; i < 100; ++i) ASSERT_EQ(x.EndElement(), 1) << i;
    EXPECT_EQ(x.GetLength(), 100 * 3u + 100 * 4u);  // every start tag closed, 100 "</e>"

    SXmlSerialize y;
    y.AddElement("a");
    y.EndElement();
    // One EndElement too many is an error that also wipes the finished "<a></a>".
    EXPECT_EQ(y.EndElement(), 0);
    EXPECT_EQ(y.GetLength(), 0u);
}

TEST(Xml, HeapBufferEraseAndClear) {
    // The 900-byte text fits only the larger buffer, so whether SetText succeeds tells which
    // buffer is in use.
    SXmlSerialize x(1000);
    const std::string big(900, 'b');
    x.AddElement("r");
    EXPECT_EQ(x.SetText(big.c_str()), 1);
    x.Erase();
    EXPECT_EQ(x.GetLength(), 0u);
    x.AddElement("r");
    EXPECT_EQ(x.SetText(big.c_str()), 1);  // Erase keeps the heap buffer
    x.Clear();                              // frees it; the sanitizer's leak check watches this
    x.AddElement("r");
    EXPECT_EQ(x.SetText(big.c_str()), 0);  // back to 256 bytes
    // The failed SetText has emptied the document, so the root is added again; the expected text
    // shows a single "<r>".
    x.AddElement("r");
    EXPECT_EQ(x.SetText("small"), 1);
    x.EndElement();
    EXPECT_EQ(Doc(x), "<r>small</r>");
}
