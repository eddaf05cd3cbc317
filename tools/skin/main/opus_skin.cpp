// The skin generator: draws the skin "Opus" and writes it into a skins folder as the folder "Opus" (Options.dat,
// master bitmap, separate images) and as the packed file "Opus.asz" made from the same files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tools/skin/opus.h"
#include "tools/skin/skin_pack.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SKINS-FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const fs::path skins = argv[1];
    const opus::Skin skin = opus::Build();
    const fs::path folder = skins / "Opus";
    fs::remove_all(folder);  // no picture of an earlier design stays behind
    fs::create_directories(folder);
    Write(folder / "Options.dat", skin.options);
    std::vector<skinpack::PackEntry> entries{{"Options.dat", skin.options}};
    for (const opus::SkinFile& f : skin.files) {
      Write(folder / f.name, f.data);
      entries.push_back({f.name, f.data});
    }
    Write(skins / "Opus.asz", skinpack::PackEntries(entries));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
