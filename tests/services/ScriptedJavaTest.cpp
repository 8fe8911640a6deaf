/*
 * Checks the route by which a callback name and a JSON array of arguments become a native call.
 * The tests go from the declaration list, through argument checking and a returned value, to a run
 * of the whole list by callEveryCallback. Two of them share the bridge singleton's myTurn: one
 * expects refused calls to leave it alone, the other sets it and reads it back.
 */
#include <gtest/gtest.h>

#include "EveryCallback.h"
#include "engine/jni/Jni.h"
#include "game/online/KXMultiplayerBridge.h"
#include "services/scripted/NativeDeclarations.h"
#include "services/scripted/ScriptedJava.h"

using services::ScriptedJava;

TEST(ScriptedJavaTest, EveryDeclaredCallbackIsExported) {
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(services::nativeDeclarations().empty());
    for (const auto& d : services::nativeDeclarations()) {
        EXPECT_NE(qe::jni::findNativeCallback(d.name), nullptr) << d.name;
        EXPECT_TRUE(qe::jni::parseSignature(d.signature).valid) << d.name;
    }
}

TEST(ScriptedJavaTest, CallbackArgumentsAreCheckedAgainstTheDeclaration) {
    struct Case {
        const char* name;
        const char* args;
    };
    // In order: three numbers where one array is declared, text for a number, a missing argument,
    // a number among texts, and an unknown name.
    const Case bad[] = {
        {"Java_com_vessik_KXMultiplayerBridge_pleaseArrangeYourBoards",
         "[17,3,44]"},  // needs [[17,3,44]]
        {"Java_com_vessik_KXMultiplayerBridge_setMyTurn", "[\"1\"]"},
        {"Java_com_vessik_KXMultiplayerBridge_setMyTurn", "[]"},
        {"Java_com_vessik_KXMultiplayerBridge_setPlayerNames", "[[\"a\",2]]"},
        {"Java_com_vessik_Nowhere_nothing", "[]"},
    };
    int before = KXMultiplayerBridge::shared()->myTurn;
    for (const auto& c : bad) {
        rapidjson::Document args;
        args.Parse(c.args);
        std::string error;
        EXPECT_FALSE(ScriptedJava::invokeCallback(c.name, args, error)) << c.name << " " << c.args;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(KXMultiplayerBridge::shared()->myTurn, before);
}

TEST(ScriptedJavaTest, ValueReturningCallbackReportsItsResultAndReleasesIt) {
    rapidjson::Document set, none;
    set.Parse("[3]");
    none.Parse("[]");
    std::string error;
    ASSERT_TRUE(
        ScriptedJava::invokeCallback("Java_com_vessik_KXMultiplayerBridge_setMyTurn", set, error))
        << error;
    rapidjson::StringBuffer buf;
    // The object is opened here because the result arrives as a member of it, named "result".
    qe::JsonWriter w(buf);
    w.StartObject();
    // Taken just before the call, so that an equal count afterwards shows no local reference was
    // left behind.
    size_t refs = JniHelper::getEnv()->liveLocalRefs();
    ASSERT_TRUE(ScriptedJava::invokeCallback("Java_com_vessik_KXMultiplayerBridge_getMyTurn", none,
                                             error, &w))
        << error;
    w.EndObject();
    EXPECT_STREQ(buf.GetString(), R"({"result":3})");
    EXPECT_EQ(JniHelper::getEnv()->liveLocalRefs(), refs);
}

// Every callback the Java side may call takes the arguments its declaration promises.
TEST(ScriptedJavaTest, EveryDeclaredCallbackRunsWithItsDeclaredArguments) {
    EXPECT_EQ(services_testing::callEveryCallback(), "");
}
