#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace tarvenix::fuzzing {

// The network of a fuzz target: each address path gets a fixed list of answers, handed out in
// turn and the last one repeated. In process, because a loopback server per input would slow a
// run a hundredfold; HTTPS itself is tested against the real server elsewhere.
class ScriptedHttp final : public HttpClient {
  public:
    void answer(std::string path, std::vector<HttpResponse> answers);
    // How many requests went to a path.
    std::size_t requestsTo(const std::string& path) const;

  private:
    HttpOutcome transfer(const HttpRequest& request) override;

    struct Route {
        std::string path;
        std::vector<HttpResponse> answers;
        std::size_t served = 0;
    };
    std::vector<Route> routes_;
};

}  // namespace tarvenix::fuzzing
