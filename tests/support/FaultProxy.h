#pragma once
// A TCP proxy on loopback that makes a bad network, for the network-fault tests. It listens
// on a port of its own (port 0, told by port()) and forwards every accepted connection to a
// target (a port on 127.0.0.1, or a Unix socket), on a thread of its own (Boost Asio).
//
// Every chunk read is held `delay ± jitter` before it is written on, in order for each
// direction. With faults on, a seeded schedule picks moments at random: a cut stalls one
// open connection for a while (what arrives meanwhile is held), then it resumes or is reset;
// a reset closes both sides of one connection abruptly (RST), sometimes in the middle of a
// send (part of a chunk forwarded first). The same seed gives the same schedule; the seed is
// printed when the proxy starts, and record() tells the faults applied, for failure messages.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FaultSettings {
    std::chrono::milliseconds delay{0};   // mean delay added to every chunk, each way
    std::chrono::milliseconds jitter{0};  // the delay is drawn from delay ± jitter
    // Mean time between two faults (exponentially distributed); zero: no cuts or resets.
    std::chrono::milliseconds betweenFaults{0};
    std::chrono::milliseconds cutMin{1000}, cutMax{10000};  // how long a cut stalls
    double cutShare = 0.6;      // of the faults, cuts; the others resets
    double cutThenReset = 0.3;  // of the cuts, those that end in a reset
    double resetMidSend = 0.5;  // of the resets, those that forward only part of a chunk
};

// One fault of the schedule, drawn from the seed alone (never from the traffic).
struct PlannedFault {
    enum class Kind { Cut, Reset };
    std::chrono::milliseconds gap{0};  // after the previous fault (or faults switched on)
    Kind kind = Kind::Reset;
    std::chrono::milliseconds stall{0};  // a cut's length
    bool thenReset = false;              // a cut that ends in a reset
    bool midSend = false;                // a reset in the middle of the next chunk
    std::uint64_t pick = 0;              // which open connection: pick % their number
    bool operator==(const PlannedFault&) const = default;
};

class FaultProxy {
  public:
    // Forwards to 127.0.0.1:`targetPort`; faults are off until setFaults(true).
    FaultProxy(std::string name, unsigned short targetPort, std::uint64_t seed,
               FaultSettings settings = {});
    // Forwards to the Unix socket at `targetPath`.
    FaultProxy(std::string name, std::string targetPath, std::uint64_t seed,
               FaultSettings settings = {});
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // The first `count` faults the schedule of `seed` applies.
    static std::vector<PlannedFault> schedule(std::uint64_t seed, const FaultSettings& settings,
                                              std::size_t count);

    unsigned short port() const { return port_; }
    std::uint64_t seed() const { return seed_; }
    const std::string& name() const { return name_; }
    // Connections accepted from now on go there; open ones stay where they are.
    void setTarget(unsigned short targetPort);
    // Cuts and resets on or off (the delay stays). Off ends the cuts under way at once, the
    // held data flowing on, and drops a pending mid-send reset.
    void setFaults(bool on);
    // One line per fault applied: seconds since the start, the connection, what was done.
    std::string record() const;
    std::size_t faultsApplied() const;
    // The seed, the settings and the record, for a failure message.
    std::string describe() const;

  private:
    struct Impl;
    std::string name_;
    std::uint64_t seed_;
    unsigned short port_ = 0;
    std::shared_ptr<Impl> impl_;
};
