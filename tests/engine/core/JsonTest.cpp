// The reading rule for outside JSON and the writer every reply goes through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/base/Json.h"

using namespace qe;

// Each text must be refused with a message that contains the given reason, so the tests hold the
// wording as well as the refusal.
TEST(JsonTest, HostileTextsAreRefusedWithAReason) {
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i) deepObjects += "{\"a\":";
    // The brackets closed at 65 levels show that depth alone is enough for a refusal. Offsets
    // count bytes from 0: in the text with the trailing x, the object fills 0 to 6, the space is 7
    // and x is 8. NaN and 1e400 both start at 5, right after the colon.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "empty"},
        {" \r\n\t", "empty"},
        {std::string(100000, '['), "nested deeper than 64"},
        {std::string(100000, '[') + std::string(100000, ']'), "nested deeper than 64"},
        {deepObjects, "nested deeper than 64"},
        {std::string(65, '[') + std::string(65, ']'), "nested deeper than 64"},
        {std::string(5u << 20, ' ') + "{}", "above the limit"},
        {"{\"a\":1} x", "offset 8"},
        {"{\"a\":NaN}", "offset 5"},
        {"{\"a\":1e400}", "offset 5"},
        {"{\"a\":\"\\ud800\"}", "offset"},
        {"[1,]", "offset"},
    };
    for (const auto& c : cases) {
        rapidjson::Document doc;
        std::string error;
        EXPECT_FALSE(parseJson(c.text, doc, error)) << c.text.substr(0, 40);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    rapidjson::Document doc;
    std::string error;
    // Exactly 64 levels are still accepted, one fewer than the refused 65.
    ASSERT_TRUE(parseJson(std::string(64, '[') + std::string(64, ']'), doc, error)) << error;
    ASSERT_TRUE(parseJson("{\"a\":[1,{\"b\":\"\\u0000\"}]}", doc, error)) << error;
    // The escaped zero is a real character of the string, so its length must come from
    // GetStringLength and not from a search for the terminator.
    EXPECT_EQ(doc["a"][1]["b"].GetStringLength(), 1u);
}

TEST(JsonTest, TheWriterEscapesInvalidUtf8AndWritesOnlyFiniteNumbers) {
    // Where no valid sequence can be formed, each byte gets its own replacement, so the three-byte
    // surrogate gives three and the four bytes above U+10FFFF give four. A zero byte is valid and
    // stays, but the literal needs its length of 3 or it would end after "a".
    const struct {
        std::string in, out;
    } texts[] = {
        {"plain", "plain"},
        {"\xff", "\xEF\xBF\xBD"},
        {"a\xc3", "a\xEF\xBF\xBD"},
        {"\xc3\x28", "\xEF\xBF\xBD("},
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xe2\x82\xac \xd8\xb9", "\xe2\x82\xac \xd8\xb9"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& t : texts) EXPECT_EQ(validUtf8(t.in), t.out);
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    w.StartObject();
    w.Key("\xfe");
    w.String(std::string("x\xff"));
    w.Key("inf");
    // RapidJSON's own writer refuses infinity and NaN by default, which would leave the key
    // without a value. This writer puts null there, so the object stays complete.
    w.Double(std::numeric_limits<double>::infinity());
    w.Key("nan");
    w.Double(std::nan(""));
    w.Key("max");
    w.Double(1.7976931348623157e308);
    w.EndObject();
    ASSERT_TRUE(w.IsComplete());
    rapidjson::Document back;
    // RapidJSON does not check the encoding of strings unless this flag is set, so without it raw
    // invalid bytes would pass.
    back.Parse<rapidjson::kParseValidateEncodingFlag>(buf.GetString(), buf.GetSize());
    ASSERT_FALSE(back.HasParseError()) << buf.GetString();
    EXPECT_STREQ(back["\xEF\xBF\xBD"].GetString(), "x\xEF\xBF\xBD");
    EXPECT_TRUE(back["inf"].IsNull());
    EXPECT_TRUE(back["nan"].IsNull());
    EXPECT_EQ(back["max"].GetDouble(), 1.7976931348623157e308);
}
