#pragma once
// The texts of the interface language. Screens ask with the English text or the path of the
// English picture and get the text to draw or the picture to load. The language is the
// persisted flag "LANGUAGE" (true: Arabic, "res/ar.json"; false: English, "res/en.json"); on
// the first run it follows the device language.
#include <memory>
#include <set>
#include <string>

class LanguageManager {
  public:
    static constexpr const char* kEnglishFile = "res/en.json";
    static constexpr const char* kArabicFile = "res/ar.json";

    // The one instance; the first call runs init().
    static LanguageManager* getInstance();

    // An instance with no texts (the singleton, tests and fuzzing build their own).
    LanguageManager();
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // Takes the language from the device once ("LANGUAGE_ALREADY_SETTED"), then loads it.
    bool init();
    // Reloads the file of the language that "LANGUAGE" names.
    void updateLanguage();
    // Replaces the texts with the JSON object in `json`; `source` names it in log lines.
    // False (one log line, no texts) when it is not a valid JSON object.
    bool loadFromString(const std::string& json, const std::string& source);

    // The text stored under `key` (exact bytes; the first of duplicate keys wins). A key
    // that is missing, or holds no text, gives the key itself and one log line per load.
    std::string getStringForKey(const std::string& key);

    // The file of the texts held ("" before the first load).
    const std::string& getLanguageFile() const { return source_; }
    bool hasTexts() const;

  private:
    struct Texts;
    std::unique_ptr<Texts> texts_;
    std::string source_;
    std::set<std::string> reportedMissing_;
};
