/*
 * Holds the interface texts of one language as a parsed JSON object and looks them up by key.
 * init() settles the language flag on the first run, updateLanguage() maps the flag to a file, and
 * loadFromString() parses it and replaces the texts. Lookups work in any state, because without
 * texts each key is returned as its own text. After the flag is changed elsewhere,
 * updateLanguage() must be called before lookups follow it.
 */
#include "game/screens/LanguageManager.h"

#include <rapidjson/document.h>

#include <cstring>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"

namespace {
constexpr const char* kLanguageKey = "LANGUAGE";
constexpr const char* kLanguageChosenKey = "LANGUAGE_ALREADY_SETTED";
}  // namespace

struct LanguageManager::Texts {
    rapidjson::Document document;
};

LanguageManager* LanguageManager::getInstance() {
    // The lambda runs init() within the static's initialisation, so no caller gets the instance
    // before its first load was tried.
    static LanguageManager* instance = [] {
        auto* manager = new LanguageManager();
        manager->init();
        return manager;
    }();
    return instance;
}

LanguageManager::LanguageManager() = default;
// Defined here, where Texts is complete, because unique_ptr needs the full type to delete it.
LanguageManager::~LanguageManager() = default;

bool LanguageManager::init() {
    auto& store = qe::KeyValueStore::getInstance();
    if (!store.getBoolForKey(kLanguageChosenKey)) {
        store.setBoolForKey(kLanguageKey, qe::deviceLanguage() == "ar");
        store.flush();
        // Set after the language itself has been flushed; the flush in updateLanguage() then
        // covers this flag too.
        store.setBoolForKey(kLanguageChosenKey, true);
    }
    updateLanguage();
    return true;
}

void LanguageManager::updateLanguage() {
    auto& store = qe::KeyValueStore::getInstance();
    bool arabic = store.getBoolForKey(kLanguageKey);
    const char* file = arabic ? kArabicFile : kEnglishFile;
    store.setBoolForKey(kLanguageKey, arabic);
    store.flush();

    const auto& files = qe::FileUtils::getInstance();
    if (!files.isFileExist(file)) {
        texts_.reset();
        source_ = file;
        reportedMissing_.clear();
        qe::log("Language file \"%s\" not found; texts show their keys", file);
        return;
    }
    loadFromString(files.getStringFromFile(file), file);
}

bool LanguageManager::loadFromString(const std::string& json, const std::string& source) {
    source_ = source;
    reportedMissing_.clear();
    // Parsing goes into a new document, so a half-read one never becomes the current texts. On
    // failure the old texts are dropped as well, and keys are shown instead of the previous
    // language.
    auto fresh = std::make_unique<Texts>();
    std::string error;
    if (!qe::parseJson(json, fresh->document, error)) {
        texts_.reset();
        qe::log("Language file \"%s\" cannot be used (%s); texts show their keys", source.c_str(),
                error.c_str());
        return false;
    }
    if (!fresh->document.IsObject()) {
        texts_.reset();
        qe::log("Language file \"%s\" does not hold a JSON object; texts show their keys",
                source.c_str());
        return false;
    }
    texts_ = std::move(fresh);
    return true;
}

bool LanguageManager::hasTexts() const {
    return texts_ != nullptr;
}

std::string LanguageManager::getStringForKey(const std::string& key) {
    if (texts_) {
        const auto& document = texts_->document;
        for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
            const auto& name = it->name;
            // Lengths are compared first, so "Play" does not match "Play now" and memcmp stays
            // within the name. The scan is linear in the number of members.
            if (name.GetStringLength() != key.size() ||
                std::memcmp(name.GetString(), key.data(), key.size()) != 0)
                continue;
            if (it->value.IsString())
                return std::string(it->value.GetString(), it->value.GetStringLength());
            break;  // the first member of that name holds no text
        }
    }
    // insert() reports true only for a key not yet in the set, which keeps a text asked for again
    // and again from flooding the log. Each load empties the set.
    if (reportedMissing_.insert(key).second)
        qe::log("Missing text for key \"%s\" in %s", key.c_str(), source_.c_str());
    return key;
}
