#pragma once
// The application object the host creates: it receives the life-cycle calls.
namespace qe {

struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
};

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    const GLContextAttrs& getGLContextAttrs() const { return attrs_; }
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

  protected:
    GLContextAttrs attrs_;
};

}  // namespace qe
