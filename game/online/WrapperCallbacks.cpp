// Callbacks of the services class com/vessik/wrapper/KXWrapper and of the host activity.
#include "game/online/CallbackSupport.h"
#include "game/online/JavaCallbacks.h"

extern "C" {

void Java_com_vessik_wrapper_KXWrapper_tournamentSuccess(JNIEnv*, jobject) {}

void Java_com_vessik_wrapper_KXWrapper_startMultiPlayer(JNIEnv*, jobject) {}

// The content of the list is not settled; every element is read and dropped.
void Java_com_vessik_QuintaraActivity_getDate(JNIEnv* env, jobject, jobjectArray dates) {
    callbacks::readStringArray(env, dates);
}

}  // extern "C"
