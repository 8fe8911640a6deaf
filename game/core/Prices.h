#pragma once
// What things cost and what wins earn, as the game shows and checks them before it asks the
// backend. The figures are the server's: its Java side hands them over after each sign-in
// (setPrices, under the server's setting names); until then, and offline or with the
// scripted Java side, the game's own built-in values hold. The server charges its own figure
// whatever the game believed, so a stale one only costs a refusal.
#include <span>
#include <string>

struct Prices {
    int hintPrice = 150;
    int powerUpPrice = 500;
    int roomPrice = 1000;
    int voiceMessagePrice = 50;  // buying one
    int voiceSendPrice = 50;     // sending one in a match
    int onlineWinCoins = 50;
    int onlineWinXp = 3;
    int offlineWinCoins = 20;
    int offlineWinXp = 1;
    int referrerCoins = 750;
    int videoRewardCoins = 100;

    // Takes the figures of a JSON object {"hintPrice":150, ...}: keys it does not know are
    // left aside, a figure that is not a whole number from 0 to 100,000,000 keeps the value
    // held. False (and `problem` says what) when the text is no such object or a figure was
    // kept for its value.
    bool read(const std::string& json, std::string& problem);
};

// Every figure under its server setting name.
struct PriceKey {
    const char* key;
    int Prices::*member;
};
std::span<const PriceKey> priceKeys();

// The prices in force (the shared state's).
const Prices& prices();

// The localised "not enough coins" text with `price` filled in.
std::string notEnoughCoinsText(int price);
