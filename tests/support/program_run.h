#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::testing {

struct ProgramResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs a program to its end with the test's environment changed as given: a value sets the
// variable, nothing unsets it. Standard input is empty.
ProgramResult runProgram(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment);

// A program started in the background, its output thrown away, ended (SIGTERM, then waited for)
// when this goes.
class BackgroundProgram {
  public:
    BackgroundProgram(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::optional<std::string>>& environment);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return pid_ > 0; }

  private:
    int pid_ = -1;
};

}  // namespace tarvenix::testing
