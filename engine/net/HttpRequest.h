#pragma once
// A request for the HTTP client: address, method, tag (handed back with the answer), body,
// headers and the callback that receives the answer on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace qe {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
  public:
    enum class Type { GET, POST };
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    static HttpRequest* create();

    Type getRequestType() const { return type_; }
    void setRequestType(Type t) { type_ = t; }
    const std::string& getUrl() const { return url_; }
    void setUrl(const std::string& url) { url_ = url; }
    const std::string& getTag() const { return tag_; }
    void setTag(const std::string& tag) { tag_ = tag; }
    const std::vector<char>& getRequestData() const { return data_; }
    void setRequestData(const char* data, size_t size) { data_.assign(data, data + size); }
    const std::vector<std::string>& getHeaders() const { return headers_; }
    // "Name: value" lines.
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    const Callback& getResponseCallback() const { return callback_; }
    void setResponseCallback(Callback cb) { callback_ = std::move(cb); }
    void* getUserData() const { return userData_; }
    void setUserData(void* d) { userData_ = d; }

  private:
    Type type_ = Type::GET;
    std::string url_, tag_;
    std::vector<char> data_;
    std::vector<std::string> headers_;
    Callback callback_;
    void* userData_ = nullptr;
};

}  // namespace qe
