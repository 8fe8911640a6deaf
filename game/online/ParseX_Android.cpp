#include "game/online/ParseX_Android.h"

#include "game/online/JavaCall.h"

ParseX_Android* ParseX_Android::shared() {
    static ParseX_Android* instance = new ParseX_Android();
    return instance;
}

void ParseX_Android::setBGTrue() { javacall::callVoid(kClass, "setBGTrue", "()V"); }
void ParseX_Android::setBGFalse() { javacall::callVoid(kClass, "setBGFalse", "()V"); }
