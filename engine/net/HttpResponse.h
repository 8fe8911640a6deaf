#pragma once
// The answer to an HttpRequest, delivered on the main thread. A failed download (no
// connection, a time-out, an error status, a body over the size cap, an address that is not
// http or https) has no body and says why in the error text.
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/media/Texture.h"
#include "engine/net/HttpRequest.h"

namespace qe {

class HttpResponse : public Ref {
  public:
    explicit HttpResponse(HttpRequest* request) : request_(request) {}
    HttpRequest* getHttpRequest() const { return request_.get(); }
    bool isSucceed() const { return succeed_; }
    // The HTTP status, or 0 when none arrived.
    long getResponseCode() const { return code_; }
    std::vector<char>* getResponseData() { return &body_; }
    const std::vector<char>& getBody() const { return body_; }
    const std::string& getErrorBuffer() const { return error_; }
    // The body decoded as a picture (decoded on the worker thread), or nullptr when there is no
    // body or it is not a picture. The response keeps it; retain it to keep it longer.
    Texture2D* getTexture();

    // Filled by the client.
    void setResult(bool ok, long code, std::vector<char> body, std::string error) {
        succeed_ = ok;
        code_ = code;
        body_ = std::move(body);
        error_ = std::move(error);
    }
    void setDecodedImage(std::vector<uint8_t> rgba, int w, int h) {
        pixels_ = std::move(rgba);
        width_ = w;
        height_ = h;
    }

  private:
    RefPtr<HttpRequest> request_;
    bool succeed_ = false;
    long code_ = 0;
    std::vector<char> body_;
    std::string error_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
    RefPtr<Texture2D> texture_;
};

}  // namespace qe
