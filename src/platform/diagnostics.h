#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvenix {

// Where the program says what it is doing: one timestamped line per event on standard error.
// Warnings are always written; the rest only in a verbose run. Lines never carry a token, a secret
// or an account identifier: callers name stores and statuses, never their contents.
class Diagnostics {
  public:
    using Sink = std::function<void(std::string_view line)>;

    // Lines go to `sink` as given (no newline); standard error when no sink is given.
    explicit Diagnostics(bool verbose, Sink sink = {});

    // Writes nothing at all; the default of every seam that takes diagnostics.
    static const Diagnostics& none();

    bool verbose() const { return verbose_; }
    void debug(std::string_view text) const;
    void warning(std::string_view text) const;

  private:
    Diagnostics() = default;
    void write(std::string_view level, std::string_view text) const;

    bool verbose_ = false;
    bool silent_ = true;
    Sink sink_;
};

}  // namespace tarvenix
