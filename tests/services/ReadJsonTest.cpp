// What the Java side reads from the server: deep nesting, trailing bytes and broken text are
// refused without harm and read as an empty object; a sound answer reads whole.
#include <gtest/gtest.h>

#include <string>

#include "services/net/JsonText.h"

using services::net::readJson;

TEST(ReadJson, HostileTextsAreRefusedAndReadAsAnEmptyObject) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += R"({"a":)";
        s += "1";
        for (int i = 0; i < 100000; ++i) s += "}";
        return s;
    }();
    for (const std::string& text :
         {deep, deepObject, std::string(R"({"type":"profile"}garbage)"),
          std::string(R"({"type":"pro)"), std::string("\xff\xfe{}"), std::string()}) {
        rapidjson::Document d;
        EXPECT_FALSE(readJson(text, d)) << text.substr(0, 40);
        ASSERT_TRUE(d.IsObject());
        EXPECT_EQ(d.MemberCount(), 0u);
    }
}

TEST(ReadJson, ASoundAnswerReadsWhole) {
    rapidjson::Document d;
    ASSERT_TRUE(readJson(R"({"type":"relay","index":3,"payload":"0,1,2,c,5,0,1,1"})", d));
    EXPECT_EQ(services::net::intOf(d, "index"), 3);
    EXPECT_EQ(services::net::textOf(d, "payload"), "0,1,2,c,5,0,1,1");
}
