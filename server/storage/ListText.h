// Lists kept as one text column: every item followed by its separator ("3,17," or
// "c 1^h 11^"), the layouts the devices exchange.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace quintara::server {

// The separator also follows the last item, so empty items survive: "a" and "" become "a,," while
// an empty list becomes "". An item must not contain the separator, or it splits in two when read
// back.
inline std::string joinTexts(const std::vector<std::string>& items, char separator) {
    std::string out;
    for (const std::string& item : items) {
        out += item;
        out += separator;
    }
    return out;
}

inline std::string joinInts(const std::vector<int>& items, char separator) {
    std::string out;
    for (int item : items) {
        out += std::to_string(item);
        out += separator;
    }
    return out;
}

inline std::vector<std::string> splitTexts(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        // A last item without its separator still counts: "3,17" and "3,17," both give two items.
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline std::vector<int> splitInts(std::string_view text, char separator) {
    std::vector<int> out;
    for (const std::string& item : splitTexts(text, separator)) {
        // Text that is no number, or one too large for an int, leaves this 0, so every item keeps
        // its position.
        int value = 0;
        std::from_chars(item.data(), item.data() + item.size(), value);
        out.push_back(value);
    }
    return out;
}

}  // namespace quintara::server
