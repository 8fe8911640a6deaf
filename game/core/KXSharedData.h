#pragma once
// The shared game state: menu choices handed to a match, the device profile, the lists the
// Java side delivers, the content dictionaries and the persisted counters.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/rules/computer_levels.h"
#include "engine/media/Texture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Value.h"
#include "game/core/Prices.h"

// Where the lists of a room match (`roomBoardData`, `roomPlayerCards`, `removedFullHandCards`)
// stand: asked for with getMatch or createMatch, then complete or not delivered at all.
enum class RoomMatchLists { Idle, Requested, Ready, Failed };

class KXSharedData : public qe::Node {
  public:
    static KXSharedData* getSharedInstance();

    void loadData();
    void saveData();
    // Pieces of `text` between occurrences of `separator`; no empty last piece.
    static std::vector<std::string> splitBeforSlash(const std::string& text, char separator);
    std::vector<std::string> allKeysofDic(const qe::ValueMap& dictionary);
    // The names of card.plist's "DummyPalyers" (what the auto-pilot's opponent is called);
    // `problem`, when given, says why the list or some of it cannot be used ("" when whole).
    std::vector<std::string> dummyPlayerNames(std::string* problem = nullptr) const;
    bool urlAlreadyexist(const std::string& url) const;
    bool imgAlreadyexist(const std::string& key) const;

    int coins = 0;
    int score = 0;
    int xp = 0;
    bool bgMusicOn = false;
    bool gamePlatformOn = false;
    bool soundEffectsOn = false;
    int offlineMatchesStarted = 0;
    int onlineMatchesStarted = 0;
    int currentTurnInRoom = 0;
    int winCount = 0;
    int leaderboardSkip = 0;
    int loseCount = 0;
    bool reopenPrivateRooms = false;
    bool appInBackground = false;
    int soundShopLevel = 0;
    bool isRoomMatch = false;
    bool roomMatchExists = false;
    bool isMaster = false;
    bool isRoomCreator = false;
    bool allSynced = false;
    bool isProRoom = false;
    bool isEditingRoomSettings = false;
    bool isAutoPilot = false;
    bool reloadRoomsAfterImages = false;
    int numberOfPlayers = 0;
    std::vector<std::string> allInvitersData;
    std::vector<std::string> roomOpponentIds;
    std::vector<std::string> roomPlayerIds;
    std::vector<qe::Texture2D*> roomPlayerTextures;
    std::vector<std::string> roomPlayerNames;
    std::vector<std::vector<qe::Sprite*>> roomsPlayerSprites;
    float screenScale = 0;
    std::string deviceProfile;
    int tutCount = 0;
    std::string gameMode;
    std::string currentTurn;
    std::string playersMode;
    float volume = 0;
    std::string zoomFocus;
    std::string zoomType;
    std::string playerName;
    std::string opponentName;
    // The level of the offline match's computer: the stored "COMPUTER_LEVEL" for a match
    // against the computer, Medium for the auto-pilot match.
    quintara::rules::ComputerLevel computerLevel = quintara::rules::ComputerLevel::Easy;
    std::vector<int> masterCardIndices;
    std::string matchRoomId;
    int matchRoomIndex = 0;
    std::string voiceLanguage;
    std::vector<std::string> selectedPlayers;
    std::vector<std::string> allPlayersNameAndIds;
    std::vector<std::string> roomBoardData;
    std::vector<std::string> roomPlayerCards;
    std::vector<int> removedFullHandCards;
    RoomMatchLists roomMatchLists = RoomMatchLists::Idle;
    // A room's finished matches, one summary each: "matchId|endedAt|winnerChip|moves|names",
    // the names each followed by "^".
    std::vector<std::string> finishedMatches;
    // One finished match whole: [0] "matchId|endedAt|winnerChip", [1] the seats' names each
    // followed by "^", [2] the dealt positions each followed by ",", [3] the final hands each
    // followed by "^", then its move records in order.
    std::vector<std::string> finishedMatch;
    int totalPlayersInRoom = 0;
    std::vector<std::string> roomNameAndIds;
    std::string selectedRoomId;
    int selectedRoomIndex = 0;
    std::unordered_map<std::string, qe::Texture2D*> imageCache;
    qe::ValueMap cardDictionary;
    qe::ValueMap soundsDictionary;
    std::unordered_map<std::string, std::string> loadedUrls;
    int soundLanguageIndex = 0;
    std::string soundShopPath;
    std::string soundShopCategory;
    std::vector<std::string> purchasedVoiceMessages;
    std::vector<qe::Sprite*> leaderboardPhotos;
    // What the backend charges and credits, as the screens show and check it (setPrices).
    Prices prices;

  private:
    KXSharedData();
};
