// libFuzzer target: arbitrary bytes as automation input, one command per line, through the
// driver's built-in commands with no scene on show. Every line gets exactly one reply that
// is valid UTF-8 JSON, an object whose "ok" is a boolean, with an "error" text when false.
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/automation/Automation.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& line, const std::string& reply) {
    std::fprintf(stderr, "automation broke its contract: %s\nline: %.200s\nreply: %.200s\n", what,
                 line.c_str(), reply.c_str());
    std::abort();
}

qe::AutomationDriver* driver = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qe::setLogToStderr(false);
    static const std::string dir = (std::filesystem::temp_directory_path() /
                                    ("quintara-automation-fuzz-" + std::to_string(::getpid())))
                                       .string();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    qe::FileUtils::getInstance().setWritablePath(dir);
    qe::KeyValueStore::getInstance().open(dir);
    driver = new qe::AutomationDriver();
    // Time would run for up to a virtual day per line: one frame is enough here.
    driver->registerCommand("advance",
                            [](const rapidjson::Value& c, qe::JsonWriter& w, std::string& err) {
                                double seconds = 0;
                                if (!qe::jsonNumber(c, "seconds", seconds)) {
                                    err = "advance needs \"seconds\"";
                                    return false;
                                }
                                qe::AutomationDriver::advanceFrames(1);
                                w.Key("time");
                                w.Double(seconds);
                                return true;
                            });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        const std::string reply = driver->handleLine(line);
        if (reply.find('\n') != std::string::npos) fail("a reply spans lines", line, reply);
        rapidjson::Document doc;
        doc.Parse<rapidjson::kParseValidateEncodingFlag>(reply.c_str(), reply.size());
        if (doc.HasParseError() || !doc.IsObject()) fail("the reply is not JSON", line, reply);
        auto ok = doc.FindMember("ok");
        if (ok == doc.MemberEnd() || !ok->value.IsBool()) fail("no \"ok\"", line, reply);
        if (!ok->value.GetBool()) {
            auto error = doc.FindMember("error");
            if (error == doc.MemberEnd() || !error->value.IsString() ||
                error->value.GetStringLength() == 0)
                fail("a failure without an error text", line, reply);
        }
    }
    qe::drainLogLines();
    return 0;
}
