/*
 * Starts the game binary with its standard input and output on two pipes and exchanges one line
 * for one JSON reply over them. The constructor sets pid_ only when the spawn succeeds, send()
 * blocks until a whole line has come back, and finish() ends the child by closing its input and
 * collects its status. The destructor kills and reaps a child that finish() has not collected.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

extern char** environ;

std::string gameBinary() {
    return QUINTARA_BINARY;
}
std::string gameAssets() {
    return QUINTARA_ASSETS;
}

// The process id keeps parallel runs apart. Within one process the same name gives the same path,
// emptied on each call, so a test of a second launch must reuse the returned path instead of
// calling again.
std::string freshDataDir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path p =
        fs::temp_directory_path() / ("quintara-test-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

GameProcess::GameProcess(const std::vector<std::string>& extraArgs) {
    int toChild[2], fromChild[2];
    // Close-on-exec, so that games started later do not hold this one's standard input open.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {gameBinary(), "--headless", "--automation"};
    // The build's assets unless the test names its own.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--assets") == extraArgs.end())
        args.insert(args.end(), {"--assets", gameAssets()});
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, which must not change before the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copies made by dup2 lose close-on-exec, so 0 and 1 survive into the game while the
    // original pipe ends do not.
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addclose(&fa, toChild[1]);
    posix_spawn_file_actions_addclose(&fa, fromChild[0]);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) pid_ = pid;
    // The closes below drop the child's pipe ends here. While this process held the write end of
    // fromChild, send() would never see end of file after the child died.
    posix_spawn_file_actions_destroy(&fa);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

GameProcess::~GameProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

rapidjson::Document GameProcess::send(const std::string& line) {
    rapidjson::Document doc;
    std::string l = line + "\n";
    if (in_ < 0 || ::write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return doc;
    for (;;) {
        // Bytes after the newline stay in buffered_ for the next call, and a reply split over
        // several reads is joined there.
        size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            // Replies must be valid UTF-8: one that is not parses as an error here.
            doc.Parse<rapidjson::kParseValidateEncodingFlag>(reply.c_str());
            return doc;
        }
        char buf[65536];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return doc;
        buffered_.append(buf, static_cast<size_t>(n));
    }
}

int GameProcess::finish() {
    // Closed before the wait: a child still waiting for a line would otherwise not exit.
    if (in_ >= 0) {
        ::close(in_);
        in_ = -1;
    }
    int st = 0;
    if (pid_ > 0) {
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }
    // A child ended by a signal gives -1. With no child to wait for, st stays 0 and so does the
    // result.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
