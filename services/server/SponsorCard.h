#pragma once
// The desktop's stand-in for the rewarded video: a full-screen sponsor card over whatever is
// on show, with a close button; closing it is watching the video to the end.
#include <functional>

namespace services {

// Main thread. Nothing is shown (and `onClosed` runs at once) when no scene is running.
void showSponsorCard(std::function<void()> onClosed);

}  // namespace services
