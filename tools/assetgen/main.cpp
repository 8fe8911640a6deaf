// quintara-assetgen: makes the game's pictures, sounds, fonts and content files.
//
//   quintara-assetgen pictures --set i77 --src <assets source> --out <asset root>
//   quintara-assetgen content  --src <assets source> --out <asset root>
//   quintara-assetgen sounds   --src <assets source> --out <asset root> --work <dir> [--jobs N]
//   quintara-assetgen sheets   --out <asset root> --sheets <dir>
//   quintara-assetgen app-icon --out <icon theme folder>
//   quintara-assetgen crop <in.png> <x> <y> <w> <h> [<scale>] <out.png>   (inspection helper)
//
// Each command takes an optional --stamp <file>, written when the command succeeded.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AppIcon.h"
#include "AssetSizes.h"
#include "Catalog.h"
#include "Content.h"
#include "Render.h"
#include "Sounds.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

int crop(int argc, char** argv) {
    if (argc != 8 && argc != 9) {
        std::fprintf(stderr, "crop <in.png> <x> <y> <w> <h> [<scale>] <out.png>\n");
        return 2;
    }
    cairo_surface_t* in = cairo_image_surface_create_from_png(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]), w = std::atoi(argv[5]),
              h = std::atoi(argv[6]);
    const double scale = argc == 9 ? std::atof(argv[7]) : 1.0;
    const int ow = static_cast<int>(w * scale), oh = static_cast<int>(h * scale);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ow, oh);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, in, -x, -y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(out, argv[argc - 1]);
    cairo_surface_destroy(out);
    cairo_surface_destroy(in);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: quintara-assetgen pictures|content|sounds|sheets|app-icon ...\n");
        return 2;
    }
    const std::string cmd = argv[1];
    if (cmd == "crop") return crop(argc, argv);
    std::map<std::string, std::string> opt;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strncmp(argv[i], "--", 2) != 0) {
            std::fprintf(stderr, "unexpected argument %s\n", argv[i]);
            return 2;
        }
        opt[argv[i] + 2] = argv[i + 1];
    }
    auto need = [&](const char* k) -> const std::string& {
        auto it = opt.find(k);
        if (it == opt.end()) throw std::runtime_error(std::string("missing --") + k);
        return it->second;
    };
    try {
        if (cmd == "pictures") {
            const std::string& setName = need("set");
            const PictureSet* set = nullptr;
            for (const PictureSet& s : kPictureSets)
                if (setName == s.dir) set = &s;
            if (!set) throw std::runtime_error("unknown picture set " + setName);
            renderPictureSet(
                *set, buildCatalog(),
                loadPictureTexts((fs::path(need("src")) / "picture_texts.json").string()),
                need("out"));
        } else if (cmd == "content") {
            writeContent(need("src"), need("out"), picturePaths(buildCatalog()));
        } else if (cmd == "sounds") {
            const int jobs = opt.count("jobs") ? std::stoi(opt["jobs"]) : 2;
            writeSounds(need("src"), need("out"), need("work"), jobs);
        } else if (cmd == "app-icon") {
            renderAppIcons(need("out"));
        } else if (cmd == "sheets") {
            renderSheets(buildCatalog(), need("out"), need("sheets"));
        } else {
            std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
            return 2;
        }
        if (opt.count("stamp")) {
            fs::create_directories(fs::path(opt["stamp"]).parent_path());
            std::ofstream(opt["stamp"]) << "done\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quintara-assetgen %s: %s\n", cmd.c_str(), e.what());
        return 1;
    }
    return 0;
}
