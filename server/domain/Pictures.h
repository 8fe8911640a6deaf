// The players' pictures: a PNG file a player uploads, checked before it is kept (its
// signature, a well-formed IHDR of bounded size, every chunk whole with a right CRC, IDAT and
// a final IEND; no pixel is decoded), kept in the storage under a random id that tells
// nothing of the player's session, and served to anyone who has its address. The player's
// `picture` becomes "/v1/pictures/<id>?v=<version>"; the version rises with every upload so
// that caches fetch the new one.
#pragma once

#include <string>
#include <string_view>

#include "domain/Context.h"

namespace quintara::server {

// Why `bytes` is not a PNG picture of at most `maxSide` x `maxSide` pixels; empty when it is.
std::string pngFault(std::string_view bytes, std::int64_t maxSide);

class Pictures {
  public:
    explicit Pictures(Context& ctx) : ctx_(ctx) {}

    // Keeps `png` as the player's picture: TooLarge above `maxPictureBytes`, BadRequest with
    // the reason when it is not a PNG the game can show.
    Outcome<PlayerRow> upload(const PlayerRow& me, const std::string& png);
    // The PNG bytes of the picture with id `id`.
    Outcome<std::string> png(const std::string& id);

  private:
    Context& ctx_;
};

}  // namespace quintara::server
