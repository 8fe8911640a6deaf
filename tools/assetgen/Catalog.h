#pragma once
// The list of every picture the game loads, with its size and how it is drawn.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Art.h"
#include "AssetSizes.h"

namespace assetgen {

struct Picture {
    std::string path;  // relative to a picture set, e.g. "UI/play-now.png"
    Pt size;           // design points
    // Pictures with words are drawn once per language; the Arabic one goes to arabicPath(path).
    bool localized = false;
    // A picture that carries the words of one language only (e.g. the right-to-left profile
    // panel); empty when the picture has no words or is localized.
    std::string fixedLang;
    std::function<void(Canvas&, const Words&)> draw;
};

// "UI/yes.png" -> "ar/UI/yes.png"
std::string arabicPath(const std::string& path);

// Words for the pictures, read from the picture-text source: path -> language -> words.
using PictureTexts = std::map<std::string, std::map<std::string, Words>>;
PictureTexts loadPictureTexts(const std::string& file);

std::vector<Picture> buildCatalog();

// The names of the cards the pictures cover: 52 faces "h 5" and the four free corners "j 1".
std::vector<std::string> cardPictureNames();

}  // namespace assetgen
