#include "engine/platform/Window.h"

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Fonts.h"
#include "engine/platform/Platform.h"

namespace qe {
namespace {

// True when `r` draws through OpenGL and the GL driver is a CPU rasterizer.
bool isSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return false;
    const std::string name = info.name;
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = getString(kGlRenderer);
    if (!text) return false;
    const std::string renderer = reinterpret_cast<const char*>(text);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace
namespace {

double nowSeconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

}  // namespace

WindowHost::WindowHost(const WindowOptions& options) : options_(options) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error_ = std::string("cannot start the video system: ") + SDL_GetError();
            return;
        }
        ownsVideo_ = true;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive as fingers only
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI |
                   (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return;
    }
    SDL_Renderer* r = nullptr;
    if (!options.forceSoftware)
        r = SDL_CreateRenderer(
            window_, -1,
            SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    bool cpuGl = false;
    if (r && isSoftwareGl(r)) {
        cpuGl = true;
        // A GL rasterizer on the CPU (llvmpipe under Xvfb or without a GPU driver) costs more a
        // frame, on every core, than our own software path.
        log("Window: the GL driver draws in software; drawing with our software renderer");
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    if (!r) {
        if (!options.forceSoftware && !cpuGl)
            log("Window: no accelerated renderer (%s); drawing in software", SDL_GetError());
        // The window's pixels go straight to the display, not through another GL context.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        error_ = std::string("cannot make a renderer: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    log("Window: %dx%d, renderer %s%s", options.width, options.height, info.name,
        (info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : "");
    renderer_ = std::make_unique<SdlRenderer>(r);
    // A frame that would show what is on the screen already is neither drawn nor presented.
    renderer_->setSkipUnchangedFrames(true);
    installFontRenderer();
    Director& d = Director::getInstance();
    updateFrameSize();
    d.setHasView(true);
    d.setRenderer(renderer_.get());
    setMessageBoxPresenter([w = window_](const std::string& text, const std::string& title) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), w);
    });
    SDL_StartTextInput();
}

WindowHost::~WindowHost() {
    if (window_) {
        input_.cancelAll();
        SDL_StopTextInput();
        setMessageBoxPresenter(nullptr);
        Director& d = Director::getInstance();
        if (d.getRenderer() == renderer_.get()) d.setRenderer(nullptr);
        d.setHasView(false);
        renderer_.reset();
        SDL_DestroyWindow(window_);
    }
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowHost::updateFrameSize() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (pw <= 0 || ph <= 0) return;
    Director::getInstance().setFrameSize(float(pw), float(ph));
    input_.setPixelRatio(ww > 0 ? float(pw) / float(ww) : 1.f);
    input_.setWindowSize(ww, wh);
}

bool WindowHost::pumpEvents() {
    SDL_Event e;
    double now = nowSeconds();
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_DROPFILE && e.drop.file) {
            const std::string path = e.drop.file;
            SDL_free(e.drop.file);
            dropFile(path);
        }
        if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                          e.window.event == SDL_WINDOWEVENT_RESIZED))
            updateFrameSize();
        // The window system may have lost what was shown: draw the next frame whatever it is.
        if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET ||
            e.type == SDL_RENDER_DEVICE_RESET)
            renderer_->invalidate();
        input_.handle(e, now);
    }
    input_.tick(now);
    return !quit_ && !Director::getInstance().isEndRequested();
}

void WindowHost::frame(double dt) {
    Director::getInstance().mainLoop(dt);
}

int runWindowLoop(const WindowOptions& options, const std::function<void()>& onLaunch) {
    WindowHost host(options);
    if (!host.isOpen()) {
        log("%s", host.error().c_str());
        return 1;
    }
    if (onLaunch) onLaunch();
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    double last = nowSeconds();
    for (uint64_t frames = 0; options.maxFrames == 0 || frames < options.maxFrames; ++frames) {
        if (!host.pumpEvents()) break;
        double now = nowSeconds();
        double dt =
            std::min(now - last, 0.25);  // a stall (a message box, a debugger) is one long frame
        last = now;
        host.frame(dt);
        // Hold the director's frame rate: sleep to the next frame's start, catching up after
        // a late frame but never racing to make up for a long stall.
        auto interval = std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(Director::getInstance().getAnimationInterval()));
        next += interval;
        auto t = clock::now();
        if (next < t - 2 * interval)
            next = t;
        else
            std::this_thread::sleep_until(next);
    }
    return 0;
}

}  // namespace qe
