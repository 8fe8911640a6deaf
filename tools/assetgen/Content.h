#pragma once
// Content files: card.plist, sounds.plist, the particle file, the language files, the fonts and
// the manifest of pictures.
#include <string>
#include <vector>

namespace assetgen {

// The 100 board cells, column by column (entry k is column k / 10, row k % 10). The corners
// are the free cells "j 1" .. "j 4"; every card but the jacks appears twice, the two copies at
// least kMinCopyDistance cells apart.
inline constexpr double kMinCopyDistance = 5.0;
std::vector<std::string> boardCards();
// The draw pile: two full decks, 104 names.
std::vector<std::string> handCards();

struct VoiceAccent {
    std::string language;  // "ENGLISH", "ARABIC"
    std::string accent;    // "AMERICAN", "EGYPTIAN", ...
    std::string espeakVoice;
    struct Variant {
        std::string voice;  // espeak-ng voice with variant, e.g. "en-us+m3"
        int speed;          // words per minute
        int pitch;          // 0..99
    };
    std::vector<Variant> variants;
    struct Message {
        std::string name;         // file stem
        std::string displayName;  // shown in the lists
        std::string spoken;       // what the synthesizer says
    };
    std::vector<Message> messages;
};
// Reads the voice-message source (languages and accents in file order, which is sorted).
std::vector<VoiceAccent> loadVoiceCatalogue(const std::string& file);
// "sounds/<accent in lower case>/<name><n>.mp3"
std::string voiceClipPath(const VoiceAccent& a, const VoiceAccent::Message& m, int n);

// Writes everything but pictures and sounds under assetRoot; `pictures` is the manifest.
void writeContent(const std::string& srcDir, const std::string& assetRoot,
                  const std::vector<std::string>& pictures);

}  // namespace assetgen
