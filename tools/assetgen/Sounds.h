#pragma once
#include <string>

namespace assetgen {

// Synthesizes the sound effects and the music loop, speaks every voice-message variant with
// espeak-ng, and encodes all of them as mp3 with lame under <assetRoot>/sounds/.
// `workDir` holds the intermediate wave files; `jobs` encoder processes run at once.
void writeSounds(const std::string& srcDir, const std::string& assetRoot,
                 const std::string& workDir, int jobs);

}  // namespace assetgen
