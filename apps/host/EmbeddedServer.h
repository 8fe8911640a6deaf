#pragma once
// The player's default back end: a quintara-server inside the game's process, on loopback,
// its SQLite database in the data folder. It serves on the port asked for (7350 unless told
// otherwise, so a second game on the machine joins with --server http://127.0.0.1:7350) when
// that is free, else on any free port; the port is written to "server-port" in the data
// folder. Its loop runs on a thread of
// its own until the game ends.
#include <memory>
#include <string>

namespace host {

class EmbeddedServer {
  public:
    EmbeddedServer();
    ~EmbeddedServer();
    // `cards` is the game's card.plist (empty: the classic layout); `port` the one to try
    // first (0: any free port).
    bool start(const std::string& dataDir, const std::string& cards, unsigned short port,
               std::string& error);
    std::string url() const;

    struct Parts;

  private:
    std::unique_ptr<Parts> parts_;
};

}  // namespace host
