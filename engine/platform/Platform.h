#pragma once
// Platform services: the random source, wall clock, device language, message boxes, dropped
// files and opening addresses. Headless runs record message boxes and addresses instead of showing
// them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qe {

// The C library's arc4random, or a seeded generator after seedRandom().
uint32_t arc4random();
uint32_t arc4random_uniform(uint32_t upperBound);
void seedRandom(uint64_t seed);
void useSystemRandom();
bool isRandomSeeded();

// Seconds since the epoch with microseconds.
double wallClockSeconds();

// Two-letter language code of the device ("en", "ar").
std::string deviceLanguage();
void setDeviceLanguage(const std::string& code);

struct MessageBoxRecord {
    std::string title, text;
};
void messageBox(const std::string& text, const std::string& title);
std::vector<MessageBoxRecord> drainMessageBoxes();
// The window host shows message boxes through this hook.
void setMessageBoxPresenter(
    std::function<void(const std::string& text, const std::string& title)> fn);

// A file dropped on the window (the desktop's way to hand the app a file): given to the
// handler set last, on the main thread; false when no handler takes files.
bool dropFile(const std::string& path);
void setFileDropHandler(std::function<void(const std::string& path)> fn);

// Opens an http(s) address in the desktop's browser (recorded headless); other schemes are refused.
bool openURL(const std::string& url);
std::vector<std::string> drainOpenedURLs();
void setOpenURLEnabled(bool launchBrowser);

}  // namespace qe
