// The host activity (com/vessik/QuintaraActivity) and ParseX's platform methods on a
// desktop: analytics events go to the server, where they are kept; an address opens and a
// share text is shown through xdg-open, e-mail through xdg-email (each an argument of its
// own, never a shell); the video is a sponsor card, and once it is closed the reward is
// asked of the server, which refuses one above the day's allowance with the sentence the
// game shows.
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "services/net/JsonText.h"
#include "services/server/JavaArgs.h"
#include "services/server/ServerJava.h"
#include "services/server/SponsorCard.h"

extern char** environ;

namespace services {
namespace {

constexpr const char* kActivity = "com/vessik/QuintaraActivity";
constexpr const char* kParseX = "com/vessik/ParseX";
constexpr const char* kSupportAddress = "support@quintara.example";
constexpr const char* kTutorialUrl = "https://quintara.example/tutorial";
using Args = const std::vector<jvalue>&;

// Starts a desktop helper with `argv` as its arguments; false when it is not installed.
bool spawnHelper(std::vector<std::string> argv) {
    qe::log("Desktop helper: %s", argv[0].c_str());
    if (!ServerJava::getInstance().options().desktopHelpers) return false;
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) {
        qe::log("%s is not available", raw[0]);
        return false;
    }
    // The helper hands the work to the desktop and exits; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

void registerPlatform(ServerJava& java) {
    ServerJava* j = &java;
    auto activity = methodsOf(kActivity);
    auto parseX = methodsOf(kParseX);
    activity("googleEvent",
             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
             [j](JNIEnv*, Args a) {
                 j->request("POST", "/v1/analytics",
                            net::JsonText()
                                .object()
                                .key("screen")
                                .str(argText(a, 0))
                                .key("platform")
                                .str(argText(a, 1))
                                .key("type")
                                .str(argText(a, 2))
                                .key("label")
                                .str(argText(a, 3))
                                .endObject()
                                .text());
                 return none();
             });
    activity("shareImage", "(Ljava/lang/String;Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        // A desktop has no share sheet: the text opens as an e-mail.
        spawnHelper({"xdg-open", "mailto:?subject=Quintara&body=" + net::urlEncode(argText(a, 1))});
        return none();
    });
    parseX("openURL", "(Ljava/lang/String;)V", [](JNIEnv*, Args a) {
        qe::openURL(argText(a, 0));
        return none();
    });
    parseX("playTutorialVideo", "()V", [](JNIEnv*, Args) {
        qe::openURL(kTutorialUrl);
        return none();
    });
    parseX("sendEmail", "()V", [](JNIEnv*, Args) {
        spawnHelper({"xdg-email", "--subject", "Quintara", kSupportAddress});
        return none();
    });
    parseX("PlayVideo", "(Ljava/lang/String;)V", [j](JNIEnv*, Args) {
        // The card first; the reward once it is closed, as after a video watched to the end.
        showSponsorCard([j] {
            j->request("POST", "/v1/coins/earn", R"({"what":"video"})",
                       [j](const net::HttpReply& r) {
                           if (r.status == 429)
                               j->deliver("Java_com_vessik_ParseX_customMessageBox");
                       });
        });
        return none();
    });
}

}  // namespace services
