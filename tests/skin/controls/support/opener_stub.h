#pragma once
// The desktop's opener played by a script first on PATH that writes its arguments, each ended by a NUL, into a
// named pipe: a test reads them as they come, without waiting for any time. The pipe has no writer until an opener
// runs, so what a test reads is what the first opener started since the stub was made was given.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace controlstest {

class OpenerStub {
 public:
  explicit OpenerStub(const std::filesystem::path& Dir) : bin_(Dir / "bin"), pipe_(Dir / "opener-args") {
    std::filesystem::create_directories(bin_);
    ::mkfifo(pipe_.c_str(), 0600);
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                                     << pipe_.string() << "'\n";
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
    saved_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    Install();
  }
  ~OpenerStub() { ::setenv("PATH", saved_.c_str(), 1); }
  OpenerStub(const OpenerStub&) = delete;
  OpenerStub& operator=(const OpenerStub&) = delete;

  // PATH with the stub first again (after a test took the opener away).
  void Install() { ::setenv("PATH", (bin_.string() + ":" + saved_).c_str(), 1); }
  // The arguments of the next opener to run; blocks until one has run.
  std::vector<std::string> Arguments() const {
    std::ifstream in(pipe_, std::ios::binary);  // opens once the opener opens its end
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0, nul; (nul = all.find('\0', at)) != std::string::npos; at = nul + 1)
      args.push_back(all.substr(at, nul - at));
    return args;
  }

 private:
  std::filesystem::path bin_, pipe_;
  std::string saved_;
};

}  // namespace controlstest
