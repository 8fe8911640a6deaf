/*
 * Turns moves into comma-separated text and back, and reads from a record what it does to the
 * board. The builders start from a default MoveRecord, whose fields are already marked empty, and
 * fill in what their kind of move carries. The suit field then decides the meaning: recordAction
 * and recordDrawsNextCard both test it against kEmptySuit, so a pass must leave it untouched.
 */
#include "core/rules/move_record.h"

#include <array>

namespace quintara::rules {

std::string formatMoveRecord(const MoveRecord& record) {
    std::string text;
    text.reserve(40);
    auto field = [&text](int value) {
        text += std::to_string(value);
        text.push_back(',');
    };
    field(record.senderTurn);
    field(record.row);
    field(record.column);
    text += record.suit;
    text.push_back(',');
    field(record.rank);
    field(record.nextCardIndex);
    field(record.nextTurn);
    text += std::to_string(record.chip);
    return text;
}

std::optional<MoveRecord> parseMoveRecord(std::string_view text) {
    std::array<std::string_view, 8> fields;
    std::size_t count = 0;
    std::size_t start = 0;
    // The bound on `start` includes text.size(), so a trailing comma still yields a last, empty
    // field. Text with seven commas therefore always gives eight fields, and empty text gives one.
    while (count < fields.size() && start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        fields[count++] = text.substr(start, end - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count < fields.size()) return std::nullopt;
    MoveRecord record;
    record.senderTurn = readDecimal(fields[0]);
    record.row = readDecimal(fields[1]);
    record.column = readDecimal(fields[2]);
    record.suit = std::string(fields[3]);
    record.rank = readDecimal(fields[4]);
    record.nextCardIndex = readDecimal(fields[5]);
    record.nextTurn = readDecimal(fields[6]);
    record.chip = readDecimal(fields[7]);
    return record;
}

MoveRecord moveRecordForPlay(int myTurn, int cardId, CardName card, int nextCardIndex, int chip) {
    const Coord cell = recordCellOf(cardId);
    MoveRecord record;
    record.senderTurn = myTurn;
    record.row = cell.x;
    record.column = cell.y;
    record.suit = card.suit == '\0' ? std::string() : std::string(1, card.suit);
    record.rank = card.number;
    record.nextCardIndex = nextCardIndex;
    // Not wrapped, as the player count is unknown here: the last of four seats writes 4, and
    // checkRoomMatch wraps it when reading.
    record.nextTurn = myTurn + 1;
    record.chip = chip;
    return record;
}

MoveRecord roomPassRecord(int myTurn, int previousNextCardIndex, int chip) {
    MoveRecord record;
    record.senderTurn = myTurn;
    record.nextCardIndex = previousNextCardIndex;
    record.nextTurn = myTurn + 1;
    record.chip = chip;
    return record;
}

MoveRecord roomOpeningRecord(int firstNextCardIndex) {
    MoveRecord record;
    record.nextCardIndex = firstNextCardIndex;
    return record;
}

CardName recordCardFor(const HandCard& card, PlayAction action, bool convertedByCheat) {
    // Suit 'h' with rank 11 is one of the two names recordAction reads as a removal, so the
    // receiver repeats the removal without knowing about the cheat.
    if (convertedByCheat && action == PlayAction::RemoveChip) return {'h', kJackNumber};
    return card.name;
}

PlayAction recordAction(const MoveRecord& record) {
    if (record.suit == kEmptySuit) return PlayAction::None;
    if ((record.suit == "h" || record.suit == "s") && record.rank == kJackNumber)
        return PlayAction::RemoveChip;
    return PlayAction::PlaceChip;
}

bool recordDrawsNextCard(const MoveRecord& record) {
    // The index alone cannot tell, because a pass repeats the index of the record before it;
    // drawing on a pass would take a second card from the deck.
    return record.suit != kEmptySuit && record.nextCardIndex >= 0;
}

}  // namespace quintara::rules
