// libFuzzer target: arbitrary move records, pass notices and position lists against the
// server's match checks. The first byte picks what the rest is; a record is applied to a
// dealt two-player match after a few legal-or-not earlier records. A refused record must
// leave the match exactly as it was; an accepted one must hand the turn on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "domain/MatchCheck.h"

using namespace quintara::server;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "match check broke its contract: %s\n", what);
    std::abort();
}

struct Snapshot {
    std::vector<std::string> hands;
    int toMove;
    std::size_t deck;
    bool over;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snap(const MatchState& m) {
    return {m.handNames(), m.toMove(), m.deckSize(), m.over()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const CardLayout layout = CardLayout::classic();
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {  // a deal list, then a match from it
            auto list = parsePositionList(rest, data[0] & 4 ? '|' : ',');
            if (!list) return 0;
            for (int p : list.value())
                if (p < 0) fail("negative position accepted");
            for (int players : {2, 3, 4, 6}) {
                auto m = MatchState::fromDealList(layout, players, list.value());
                if (m && m->deckSize() + list.value().size() != layout.pile.size())
                    fail("a deal lost or made cards");
            }
            return 0;
        }
        default: {  // records separated by newlines, applied in turn
            auto m = MatchState::fromDealList(layout, 2, std::vector<int>(15, 3));
            if (!m) fail("the fixed deal was refused");
            std::size_t start = 0;
            while (start <= rest.size()) {
                std::size_t end = rest.find('\n', start);
                if (end == std::string_view::npos) end = rest.size();
                const std::string_view record = rest.substr(start, end - start);
                const Snapshot before = snap(m.value());
                const int seat = static_cast<int>(record.size() % 2);
                const bool pass = data[0] % 3 == 2;
                auto applied = pass ? m->applyPass(seat, record)
                                    : m->applyRecord(seat, record, std::nullopt, false);
                if (!applied && !(snap(m.value()) == before))
                    fail("a refused record changed the match");
                if (applied && !applied->over && m->toMove() == before.toMove)
                    fail("an accepted record kept the turn");
                start = end + 1;
            }
            return 0;
        }
    }
}
