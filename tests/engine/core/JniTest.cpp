#include <gtest/gtest.h>

#include "engine/jni/Jni.h"

using qe::jni::JavaVM;

TEST(JniTest, SignaturesParseIntoParametersAndReturnType) {
    auto s =
        qe::jni::parseSignature("(Ljava/lang/String;I[Ljava/lang/String;[IZ)Ljava/lang/String;");
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.params, (std::vector<std::string>{"Ljava/lang/String;", "I", "[Ljava/lang/String;",
                                                  "[I", "Z"}));
    EXPECT_EQ(s.returns, "Ljava/lang/String;");
    // Among the refused texts are a missing return type, an unclosed list, an unknown letter, a
    // class name without its semicolon, void as a parameter and a second return type.
    for (const char* bad : {"", "()", "(I", "(Q)V", "(Ljava/lang/String)V", "(V)V", "()VV"})
        EXPECT_FALSE(qe::jni::parseSignature(bad).valid) << bad;
}

TEST(JniTest, RegisteredMethodIsCalledAndMissingOneIsReported) {
    auto& vm = JavaVM::getInstance();
    vm.clear();
    std::string got;
    int number = 0;
    // The handler captures got and number by reference, so it must be cleared from the VM before
    // they go out of scope.
    vm.registerStaticMethod("com/vessik/ParseX", "updateCoins", "(Ljava/lang/String;I)V",
                            [&](JNIEnv*, const std::vector<jvalue>& a) {
                                got = static_cast<jstring>(a[0].l)->utf8;
                                number = a[1].i;
                                return jvalue{};
                            });
    JniMethodInfo info;
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, "com/vessik/ParseX", "updateCoins",
                                               "(Ljava/lang/String;I)V"));
    // Taken after the lookup, so the class reference is already counted. The new string adds one
    // and the two deletions remove two, which leaves before - 1.
    size_t before = info.env->liveLocalRefs();
    jstring s = info.env->NewStringUTF("abc");
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jobject>(s), jint{25});
    info.env->DeleteLocalRef(s);
    info.env->DeleteLocalRef(info.classID);
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(number, 25);
    EXPECT_EQ(info.env->liveLocalRefs(), before - 1);  // the class reference went too
    JniMethodInfo none;
    // The name exists but the signature differs, and a lookup must match both.
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(none, "com/vessik/ParseX", "updateCoins", "(I)V"));
    vm.clear();
}

TEST(JniTest, ArrayElementsAreNewLocalReferencesAndOutOfRangeGivesNull) {
    JNIEnv* env = JniHelper::getEnv();
    size_t base = env->liveLocalRefs();
    jobjectArray arr = env->NewObjectArray(2, nullptr, nullptr);
    jstring a = env->NewStringUTF("x");
    env->SetObjectArrayElement(arr, 0, a);
    env->DeleteLocalRef(a);
    // This is a new reference to the element, so it needs a DeleteLocalRef of its own for the
    // count to return to base.
    auto* e = static_cast<jstring>(env->GetObjectArrayElement(arr, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->utf8, "x");  // the array kept it alive
    // Index 2 is one past the end of a two-element array.
    EXPECT_EQ(env->GetObjectArrayElement(arr, 2), nullptr);
    EXPECT_EQ(env->GetObjectArrayElement(arr, -1), nullptr);
    env->DeleteLocalRef(e);
    env->DeleteLocalRef(arr);
    EXPECT_EQ(env->liveLocalRefs(), base);
}
