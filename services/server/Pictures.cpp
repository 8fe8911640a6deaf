// The pictures the Java side keeps in the data folder. "player.png" is the player's own: a
// file put there stays as it is; when there is none, an avatar is drawn (the initials of the
// name in white on a colour taken from the device id) and written whole. It goes to the server
// after each sign-in and whenever the app comes back, but only when its bytes differ from the
// ones the server last took for this player ("picture-sent"). Before a real-time match opens,
// "p<turn>.png" holds each participant's picture: the own one copied, the others fetched from
// the server within one time bound for them all; one that does not arrive leaves its file
// absent, and the seat shows the default face. Picture addresses in the server's lists are
// paths on the server, made whole here for the game's HTTP client.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/events/NotificationCenter.h"
#include "engine/media/TextRenderer.h"
#include "engine/media/Texture.h"
#include "engine/platform/Platform.h"
#include "engine/render/PngWriter.h"
#include "engine/storage/KeyValueStore.h"
#include "services/server/ServerJava.h"

namespace services {
namespace {

constexpr int kAvatarSide = 128;
constexpr std::size_t kMaxPictureBytes = 4 * 1024 * 1024;
constexpr const char* kServed = "/v1/pictures/";

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

bool isPng(const std::string& bytes) {
    return bytes.size() > 8 && bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
}

// The whole file, or nothing when it is missing or larger than the cap.
std::string readAll(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxPictureBytes) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first character (UTF-8) of the first two words, letters made capitals.
std::string initialsOf(const std::string& name) {
    std::string out;
    int taken = 0;
    bool wordStart = true;
    for (std::size_t i = 0; i < name.size() && taken < 2;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        len = std::min(len, name.size() - i);
        if (c == ' ') {
            wordStart = true;
        } else if (wordStart) {
            if (len == 1 && c >= 'a' && c <= 'z')
                out += static_cast<char>(c - 'a' + 'A');
            else
                out.append(name, i, len);
            ++taken;
            wordStart = false;
        }
        i += len;
    }
    return out;
}

// A colour of middle strength whose hue the device id chooses.
std::array<double, 3> colourOf(const std::string& deviceId) {
    const double hue = static_cast<double>(fnv1a(deviceId) % 360) / 60.0;
    const double v = 0.72, s = 0.55, c = v * s, x = c * (1 - std::fabs(std::fmod(hue, 2) - 1));
    const int sector = static_cast<int>(hue);
    const std::array<std::array<double, 3>, 6> rgb{
        {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}}};
    const auto& p = rgb[static_cast<std::size_t>(sector % 6)];
    return {p[0] + v - c, p[1] + v - c, p[2] + v - c};
}

// Main thread (the font renderer). The avatar's pixels, 3 bytes each.
std::vector<std::uint8_t> avatarPixels(const std::string& deviceId, const std::string& name) {
    const auto colour = colourOf(deviceId);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kAvatarSide * kAvatarSide * 3));
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(std::lround(colour[i % 3] * 255));
    const std::string initials = initialsOf(name);
    if (initials.empty()) return rgb;
    qe::TextStyle style;
    style.fontFile = "fonts/TheSans-Bold.ttf";
    style.fontSize = 48;
    qe::RefPtr<qe::Texture2D> text = qe::textRenderer().rasterize(initials, style);
    if (!text) return rgb;
    const int tw = text->getPixelsWide(), th = text->getPixelsHigh();
    const std::vector<std::uint8_t>& alpha = text->getPixels();
    if (tw <= 0 || th <= 0 || alpha.size() < static_cast<std::size_t>(tw * th * 4)) return rgb;
    // Fitted into the middle 60 % of the square, whatever the content scale drew.
    const double scale = std::min(0.6 * kAvatarSide / tw, 0.6 * kAvatarSide / th);
    const int w = static_cast<int>(tw * scale), h = static_cast<int>(th * scale);
    const int left = (kAvatarSide - w) / 2, top = (kAvatarSide - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(tw - 1, static_cast<int>(x / scale));
            const int sy = std::min(th - 1, static_cast<int>(y / scale));
            const double a = alpha[static_cast<std::size_t>((sy * tw + sx) * 4 + 3)] / 255.0;
            std::uint8_t* px =
                &rgb[static_cast<std::size_t>(((top + y) * kAvatarSide + left + x) * 3)];
            for (int k = 0; k < 3; ++k)
                px[k] = static_cast<std::uint8_t>(std::lround(px[k] + (255 - px[k]) * a));
        }
    return rgb;
}

std::string seatFile(const std::string& dataDir, int turn) {
    return dataDir + "/p" + std::to_string(turn) + ".png";
}

// Writes `rgb` (kAvatarSide squared) as "player.png": to a file beside it, synced, renamed.
bool keepPlayerPixels(const std::string& dataDir, const std::vector<std::uint8_t>& rgb) {
    const std::string path = dataDir + "/player.png", tmp = path + ".tmp";
    std::string error;
    if (!qe::writePngRgb(tmp, rgb.data(), kAvatarSide, kAvatarSide, kAvatarSide * 3, error)) {
        qe::log("The player's picture cannot be written: %s", error.c_str());
        return false;
    }
    const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        qe::log("The player's picture cannot be kept in %s", path.c_str());
        return false;
    }
    return true;
}

// The middle square of an RGBA picture, averaged down (or stretched) to kAvatarSide, over
// white where it is transparent.
std::vector<std::uint8_t> squarePixels(const std::vector<std::uint8_t>& rgba, int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kAvatarSide * kAvatarSide * 3));
    const int side = std::min(w, h), left = (w - side) / 2, top = (h - side) / 2;
    for (int y = 0; y < kAvatarSide; ++y)
        for (int x = 0; x < kAvatarSide; ++x) {
            // The source pixels this one covers: at least one.
            const int x0 = left + x * side / kAvatarSide, y0 = top + y * side / kAvatarSide;
            const int x1 = std::max(x0 + 1, left + (x + 1) * side / kAvatarSide);
            const int y1 = std::max(y0 + 1, top + (y + 1) * side / kAvatarSide);
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++n) {
                    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(sy) * w + sx) * 4];
                    const double a = p[3] / 255.0;
                    for (int k = 0; k < 3; ++k) sum[k] += p[k] * a + 255 * (1 - a);
                }
            std::uint8_t* out = &rgb[static_cast<std::size_t>((y * kAvatarSide + x) * 3)];
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(std::lround(sum[k] / n));
        }
    return rgb;
}

// The text of a refused picture, in the language the player chose.
std::string notAPicture() {
    return qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE")
               ? "\u0647\u0630\u0627 \u0627\u0644\u0645\u0644\u0641 \u0644\u064a\u0633 "
                 "\u0635\u0648\u0631\u0629 \u064a\u0645\u0643\u0646 "
                 "\u0627\u0633\u062a\u062e\u062f\u0627\u0645\u0647\u0627"
               : "This file is not a picture the game can use";
}

}  // namespace

void ensurePlayerPicture(const std::string& dataDir, const std::string& deviceId,
                         const std::string& name) {
    std::error_code ec;
    if (std::filesystem::exists(dataDir + "/player.png", ec)) return;
    keepPlayerPixels(dataDir, avatarPixels(deviceId, name));
}

bool choosePlayerPicture(ServerJava& java, const std::string& file) {
    const std::string bytes = readAll(file);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::string why;
    std::vector<std::uint8_t> rgb;
    if (bytes.empty()) {
        why = "missing, empty or larger than 4 MiB";
    } else if (qe::pictureFits(data, bytes.size(), why)) {
        auto* picture = new qe::Texture2D();
        const int w =
            picture->initWithImageData({data, data + bytes.size()}) ? picture->getPixelsWide() : 0;
        const int h = w > 0 ? picture->getPixelsHigh() : 0;
        if (w > 0 && h > 0 && picture->getPixels().size() >= static_cast<std::size_t>(w) * h * 4)
            rgb = squarePixels(picture->getPixels(), w, h);
        else
            why = "it cannot be decoded";
        picture->release();
    }
    if (rgb.empty()) {
        qe::log("%s is not taken as the player's picture: %s", file.c_str(), why.c_str());
        qe::messageBox(notAPicture(), "Quintara");
        return false;
    }
    if (!keepPlayerPixels(java.options().dataDir, rgb)) return false;
    qe::NotificationCenter::getInstance().postNotification("updateDetails", nullptr);
    uploadPlayerPicture(java);
    return true;
}

void uploadPlayerPicture(ServerJava& java) {
    const std::string dir = java.options().dataDir;
    const ServerProfile me = java.profile();
    if (me.playerId.empty()) return;  // not signed in yet: the sign-in sends it
    ensurePlayerPicture(dir, java.deviceId(), me.name);
    const std::string png = readAll(dir + "/player.png");
    if (!isPng(png)) {
        qe::log("The player's picture is not a PNG file; the server keeps the one it has");
        return;
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(png)));
    const std::string mark = me.playerId + " " + hash, markFile = dir + "/picture-sent";
    std::string sent;
    std::getline(std::ifstream(markFile), sent);
    if (!me.picture.empty() && sent == mark) return;
    java.request(
        "PUT", "/v1/me/picture", png,
        [markFile, mark](const net::HttpReply& r) {
            if (r.ok()) {
                if (!writeWhole(markFile, mark + "\n")) qe::log("Cannot note the picture sent");
            } else if (r.status != 0) {
                qe::log("The server refused the player's picture: %s", r.body.c_str());
            }
        },
        "image/png");
}

void fetchSeatPictures(ServerJava& java, const std::vector<std::string>& pictures, int myTurn) {
    namespace fs = std::filesystem;
    const std::string dir = java.options().dataDir;
    std::error_code ec;
    for (int i = 0; i < 6; ++i) fs::remove(seatFile(dir, i), ec);
    if (myTurn >= 0 && myTurn < 6) {
        const std::string own = readAll(dir + "/player.png");
        if (!own.empty()) writeWhole(seatFile(dir, myTurn), own);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(java.options().pictureTimeoutMs);
    for (int turn = 0; turn < static_cast<int>(pictures.size()) && turn < 6; ++turn) {
        const std::string& address = pictures[static_cast<std::size_t>(turn)];
        // Only the server's own pictures are fetched.
        if (turn == myTurn || address.rfind(kServed, 0) != 0) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            qe::log("No time left for the picture of seat %d", turn);
            break;
        }
        net::HttpReply r = net::httpExchange(java.endpoint(), "GET", address, "", "", left);
        if (r.status == 200 && isPng(r.body) && r.body.size() <= kMaxPictureBytes)
            writeWhole(seatFile(dir, turn), r.body);
        else
            qe::log("The picture of seat %d did not arrive (%d %s)", turn, r.status,
                    r.error.c_str());
    }
}

std::string wholePictureAddresses(const std::string& text, const std::string& serverUrl) {
    std::string out;
    const std::string served(kServed);
    std::size_t from = 0;
    for (std::size_t at = text.find(served); at != std::string::npos;
         at = text.find(served, at + served.size())) {
        if (at != 0 && text[at - 1] != '|' && text[at - 1] != '^') continue;
        out.append(text, from, at - from);
        out += serverUrl;
        from = at;
    }
    return out + text.substr(from);
}

}  // namespace services
