/*
 * Keeps a global pointer to the newest Application, cleared when that object is destroyed.
 */
#include "engine/platform/Application.h"

namespace qe {
namespace {
Application* gApp = nullptr;
}

Application::Application() {
    gApp = this;
}
Application::~Application() {
    if (gApp == this) gApp = nullptr;
}
Application* Application::getInstance() {
    return gApp;
}

}  // namespace qe
