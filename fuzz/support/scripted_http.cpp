#include "support/scripted_http.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace tarvenix::fuzzing {

namespace {

// The path of an https:// address, without its query.
std::string_view pathOf(std::string_view url) {
    std::string_view rest = url.substr(std::min(url.size(), std::string_view("https://").size()));
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    rest.remove_prefix(slash);
    return rest.substr(0, rest.find('?'));
}

}  // namespace

void ScriptedHttp::answer(std::string path, std::vector<HttpResponse> answers) {
    routes_.push_back(Route{std::move(path), std::move(answers), 0});
}

HttpOutcome ScriptedHttp::transfer(const HttpRequest& request) {
    const std::string_view path = pathOf(request.url);
    for (Route& route : routes_) {
        if (route.path != path || route.answers.empty()) continue;
        std::size_t index = std::min(route.served, route.answers.size() - 1);
        ++route.served;
        return HttpOutcome{route.answers[index], HttpFailure::other};
    }
    return HttpOutcome{std::nullopt, HttpFailure::unreachable};
}

std::size_t ScriptedHttp::requestsTo(const std::string& path) const {
    for (const Route& route : routes_) {
        if (route.path == path) return route.served;
    }
    return 0;
}

}  // namespace tarvenix::fuzzing
