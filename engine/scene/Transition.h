#pragma once
// Scene transitions: slide and move-in from either side.
#include "engine/scene/Scene.h"

namespace qe {

class TransitionScene : public Scene {
  public:
    ~TransitionScene() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
               Color3B parentColor) override;
    Scene* getInScene() const { return in_; }

  protected:
    bool initWithDuration(double d, Scene* in);
    virtual void startMotion() = 0;
    void finish();
    double duration_ = 0;
    Scene* in_ = nullptr;
    Scene* out_ = nullptr;
};

// The new scene slides in from the right (or left) pushing the old one out.
class TransitionSlideInR : public TransitionScene {
  public:
    static TransitionSlideInR* create(double d, Scene* scene);

  protected:
    void startMotion() override;
};
class TransitionSlideInL : public TransitionScene {
  public:
    static TransitionSlideInL* create(double d, Scene* scene);

  protected:
    void startMotion() override;
};
// The new scene moves in from the left (or right) over the old one.
class TransitionMoveInL : public TransitionScene {
  public:
    static TransitionMoveInL* create(double d, Scene* scene);

  protected:
    void startMotion() override;
};
class TransitionMoveInR : public TransitionScene {
  public:
    static TransitionMoveInR* create(double d, Scene* scene);

  protected:
    void startMotion() override;
};

}  // namespace qe
