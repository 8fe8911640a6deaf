#pragma once
// A finished room match of four seats as the Java side delivers it to the replay viewer
// (`setFinishedMatch`), and the summaries of two kept matches (`setFinishedMatches`): thirteen
// moves with a pass, a chip taken away and a sequence of chip 1 on column 2 at the end.
#include <string>
#include <vector>

#include "core/rules/move_record.h"
#include "core/rules/seating.h"

namespace replay_sample {

inline std::vector<std::string> finishedMatch(const std::string& id = "m2") {
    struct Move {
        int seat, x, y;
        const char* card;  // "-9" for a pass
    };
    const Move moves[] = {{0, 2, 1, "c 5"}, {1, 6, 6, "d 7"},  {2, 2, 2, "h 3"}, {3, 7, 6, "s 9"},
                          {0, 2, 3, "c 2"}, {1, 8, 6, "d 10"}, {2, 0, 0, "-9"},  {3, 2, 3, "h 11"},
                          {0, 2, 3, "c 8"}, {1, 5, 6, "s 4"},  {2, 2, 4, "h 6"}, {3, 4, 6, "d 2"},
                          {0, 2, 5, "c 12"}};
    std::string dealt;  // the top card 24 times
    for (int i = 0; i < 24; ++i) dealt += "0,";
    std::vector<std::string> match = {id + "|1717200000|1", "Ann^Bob^Cem^Dina^", dealt,
                                      "c 1^c 2^"};  // the final hands are not shown
    match.push_back("0,-9,-9,-9,-9,0,0,-9");
    for (const Move& m : moves) {
        const int chip = quintara::rules::chipForTurn(4, m.seat);
        if (std::string(m.card) == "-9") {
            match.push_back(quintara::rules::formatMoveRecord(
                quintara::rules::roomPassRecord(m.seat, 0, chip)));
            continue;
        }
        const std::string card = m.card;
        const size_t blank = card.find(' ');
        match.push_back(std::to_string(m.seat) + "," + std::to_string(m.x) + "," +
                        std::to_string(m.y) + "," + card.substr(0, blank) + "," +
                        card.substr(blank + 1) + ",0," + std::to_string(m.seat + 1) + "," +
                        std::to_string(chip));
    }
    return match;
}

inline std::vector<std::string> summaries() {
    return {"m2|1717200000|1|13|Ann^Bob^Cem^Dina^", "m1|1717000000|0|5|Ann^Bob^"};
}

}  // namespace replay_sample
