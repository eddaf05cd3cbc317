// Skin start with a hostile skin file against the start with the normal skin "Opus": oversized files, bombs within
// and beyond the readers' bounds, images that come to the bound on a skin's pictures together and past it, a long
// options line, and ten thousand sections chained by their parents. Each start
// runs in a fresh process of this program (--start=<skins folder>): a skin manager made headless, pointed at the
// folder and given the skin "Opus", as the console's start does; the process reports its peak memory and the time
// the manager took. The start's time is the program's, from its launch to the skin taken or refused, as a user
// waits for it; the manager's part is printed beside it. Each figure is the median of several starts, alternating
// with starts of the normal skin of the same form (packed or folder) and at the same pixels per inch (LTR_PPI).
// Aims: the start's time within 1.5x of the normal start, the peak memory within +64 MB of it, beside the pictures the
// skin's added images are made into at that density. A skin that comes to a bound, or whose added image is made into a
// larger picture for a denser screen, has more to load by design, so its start is held instead by its extra time (the
// manager's part of its start less that of the normal start: the process's launch and exit, the same for both, vary by
// more than the extra on a shared machine) within 1.5x of the plain work of what it added, measured in the same run:
// its added PNG images read and decoded by libpng into 32-bit pixels and, at a density other than 96 pixels per inch,
// scaled to it as the skin scales them (by the width and height times the density over 96, with the Mitchell filter) by
// a plain two-pass resampling written here; the options text it added read into sections and keys as a plain program
// reads an options file; the plain work is timed in a fresh process of its own, as each start is. A ratio to the normal
// start would be missed on a machine whose normal start is fast whatever the loader does. The extra time is the median
// of the differences of starts taken in pairs.
// Usage: skin_files_bench [--skins=<folder with Opus and Opus.asz>] [benchmark flags]
//   --skins   the build's skins beside the console program by default (../app/skins from this program).
#include <benchmark/benchmark.h>
#include <png.h>
#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/sSkinManager.h"
#include "tests/skin/engine/support/test_skin.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kTimeAim = 1.5;
constexpr double kMemoryAimMB = 64;
constexpr int kStarts = 5;
// A bound skin's extra time is a difference of two starts' manager parts, which a loaded machine still moves by much
// of the extra: it is the median over more pairs, each start against the normal start just before it.
constexpr int kStartsAgainstReference = 41;

// ---- One start, in a process of its own ---------------------------------------------------------------------------

int StartOnce(const std::string& folder) {
  display::Headless();
  forms::Application->Initialize();
  // The refusal of a hostile skin is counted, not shown: it would wait for a person.
  int messages = 0;
  forms::SetMessageDlgHook([&](forms::TForm*, const rtl::String&, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    ++messages;
    return 1;
  });
  win::SetMessageBoxHook([&](const win::MessageBoxRequest&) {
    ++messages;
    return 1;
  });
  skin::StartSkinLibrary();
  // The manager's part: made, given the skin, and freed with what it loaded, as the plain work lets go of its own.
  const auto t0 = Clock::now();
  auto* manager = rtl::CreateObject<skin::TsSkinManager>(nullptr);
  manager->SetSkinDirectory(rtl::Utf8ToString(folder));
  manager->SetSkinName(u"Opus");
  const bool active = manager->IsActive();
  const unsigned long long pixels = active ? manager->CommonSkinData()->PicturePixels : 0;
  manager->Free();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  skin::StopSkinLibrary();
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  std::printf("%.6f %ld %d %d %llu\n", seconds, u.ru_maxrss, active ? 1 : 0, messages, pixels);
  return 0;
}

struct Start {
  double seconds = 0;  // the program's, launch to skin
  double manager = 0;  // the skin manager's part
  double peakMB = 0;
  bool active = false;
  int messages = 0;
  unsigned long long pixels = 0;  // of the skin's pictures together, when it loaded
};

std::string gSelf;

Start RunStart(const fs::path& folder, int ppi = 96) {
  const std::string command = "LTR_PPI=" + std::to_string(ppi) + " '" + gSelf + "' --start='" + folder.string() + "'";
  const auto t0 = Clock::now();
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot start " + command);
  Start s;
  long kb = 0;
  int active = 0;
  const int read = std::fscanf(p, "%lf %ld %d %d %llu", &s.manager, &kb, &active, &s.messages, &s.pixels);
  s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (::pclose(p) != 0 || read != 5) throw std::runtime_error("the start failed: " + command);
  s.peakMB = kb / 1024.0;
  s.active = active != 0;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- The skins ----------------------------------------------------------------------------------------------------

fs::path gSkins;                 // the build's skins: Opus and Opus.asz
fs::path gWork;                  // the folders made here, one per case
unsigned long long gOpusPixels;  // of the normal skin's pictures together

struct Case {
  const char* name;
  bool packed;  // compared with the packed normal skin, else with the folder
  // Spoils the copy of the normal skin in the folder (Opus/ or Opus.asz in it).
  std::function<void(const fs::path& Skins)> spoil;
  int ppi = 96;  // of both starts
  // Bytes of the pictures the load makes of the images the spoiling added, at ppi: the aim on memory is beside them.
  double pictureMB = 0;
  // A skin at a bound, or with a picture made larger for the density: its extra time is held against the plain work
  // of what the spoiling added.
  bool againstReference = false;
};

std::string ReadAll(const fs::path& path) { return testskin::ReadFile(path.string()); }

void Sparse(const fs::path& path, std::uintmax_t size) {
  testskin::WriteFile(path.string(), "");
  fs::resize_file(path, size);
}

void AppendOptions(const fs::path& skins, const std::string& text) {
  const fs::path options = skins / "Opus/Options.dat";
  testskin::WriteFile(options.string(), ReadAll(options) + text);
}

std::string ChainedSections(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "[CHAIN" + std::to_string(i) + "]\r\n";
    if (i > 0) text += "PARENTCLASS=CHAIN" + std::to_string(i - 1) + "\r\n";
    text += "BORDERSMASK=^0000^0016^0060^0056^0003^0003^0003^0003^3^1^01\r\n";
  }
  return text;
}

// A grey master bitmap of side x side pixels in place of the skin's own.
std::function<void(const fs::path&)> GreyMaster(int side) {
  return [side](const fs::path& s) {
    testskin::WriteFile((s / "Opus/MASTER.PNG").string(),
                        testskin::Png32(side, side, [](int, int) { return 0xFF808080u; }));
  };
}

// Images of zeros added to the skin folder: Whole of 2048 x 2048, then Pixels more.
std::function<void(const fs::path&)> AddPictures(int Whole, std::uint64_t Pixels) {
  return [Whole, Pixels](const fs::path& s) {
    const testskin::Skin pictures = testskin::Pictures(Whole, Pixels);
    for (const testskin::File& f : pictures.files) testskin::WriteFile((s / "Opus" / f.name).string(), f.data);
    AppendOptions(s, pictures.options);
  };
}
// The normal skin with images of zeros that take its pictures together to the bound.
void PicturesToTheBound(const fs::path& s) {
  const std::uint64_t rest = skin::kMaxSkinTotalPixels - gOpusPixels, whole = 2048 * 2048;
  AddPictures(static_cast<int>(rest / whole), rest % whole)(s);
}
// The normal skin with images of zeros that come to a pixel past the bound by themselves: their headers refuse the
// skin before any of them is decoded.
void PicturesPastTheBound(const fs::path& s) {
  const std::uint64_t past = skin::kMaxSkinTotalPixels + 1, whole = 2048 * 2048;
  AddPictures(static_cast<int>(past / whole), past % whole)(s);
}

// The normal skin with an image of 2048 x 2048 whose columns and rows all differ, as a photograph's do: scaled, no
// column or row stands for another.
void AddShadedPicture(const fs::path& s) {
  testskin::WriteFile((s / "Opus/SHADED.PNG").string(), testskin::Png32(2048, 2048, [](int x, int y) {
                        return 0xFF000000u | std::uint32_t(x & 0xFF) << 16 | std::uint32_t(y & 0xFF) << 8 |
                               std::uint32_t((x ^ y) >> 3 & 0xFF);
                      }));
  AppendOptions(s, "[SHADED]\r\nPATTERN=!SHADED.PNG!1!0!1\r\n");
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"packed file of 600 MB", true, [](const fs::path& s) { fs::resize_file(s / "Opus.asz", 600u << 20); }},
      {"packed file with a 240 MB entry", true,
       [](const fs::path& s) {
         const std::string options = ReadAll(gSkins / "Opus/Options.dat");
         const std::string master = ReadAll(gSkins / "Opus/MASTER.PNG");
         testskin::WriteFile(
             (s / "Opus.asz").string(),
             testskin::PackEntries(
                 {{"Options.dat", options}, {"MASTER.PNG", master}, {"HUGE.BMP", std::string(240u << 20, '\0')}}));
       }},
      {"options with one line of 100 MB", false, [](const fs::path& s) { Sparse(s / "Opus/Options.dat", 100u << 20); }},
      {"options with one line of 1.9 MB", false,
       [](const fs::path& s) { AppendOptions(s, "[LONG]\r\nVALUE=" + std::string(1900u << 10, 'A') + "\r\n"); }},
      {"options with one line of 230 KB (at the bound)", false,
       [](const fs::path& s) { AppendOptions(s, "[LONG]\r\nVALUE=" + std::string(230u << 10, 'A') + "\r\n"); }},
      {"options with 10,000 chained sections", false,
       [](const fs::path& s) { AppendOptions(s, ChainedSections(10000)); }},
      {"options with 420 chained sections (at the bound)", false,
       [](const fs::path& s) { AppendOptions(s, ChainedSections(420)); }, 96, 0, true},
      {"master bitmap of 600 MB", false, [](const fs::path& s) { Sparse(s / "Opus/MASTER.PNG", 600u << 20); }},
      {"master PNG of 4096 x 4096", false, GreyMaster(4096)},
      {"master PNG of 2048 x 2048 (at the bound)", false, GreyMaster(2048), 96, 0, true},
      {"master PNG of 1024 x 1024", false, GreyMaster(1024), 96, 0, true},
      {"images of 2048 x 2048 to the pictures' bound (at the bound)", false, PicturesToTheBound, 96, 0, true},
      {"images of 2048 x 2048 a pixel past the pictures' bound", false, PicturesPastTheBound},
      {"400 images of 2048 x 2048", false, AddPictures(400, 0)},
      {"image of 2048 x 2048 at 192 PPI (made 4096 x 4096)", false, AddShadedPicture, 192,
       4096.0 * 4096 * 4 / (1 << 20), true},
      {"JPEG image of 4096 x 4096", false,
       [](const fs::path& s) {
         testskin::WriteFile((s / "Opus/BOMB.JPG").string(),
                             testskin::Jpeg(4096, 4096, [](int, int) { return 0x808080u; }));
         AppendOptions(s, "[BOMB]\r\nPATTERN=BOMB.JPG\r\n");
       }},
  };
  return cases;
}

// A skins folder holding a copy of the normal skin in the given form, spoilt by `spoil` when given.
fs::path MakeSkins(const std::string& name, bool packed, const std::function<void(const fs::path&)>& spoil) {
  const fs::path dir = gWork / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (packed)
    fs::copy_file(gSkins / "Opus.asz", dir / "Opus.asz");
  else
    fs::copy(gSkins / "Opus", dir / "Opus", fs::copy_options::recursive);
  if (spoil) spoil(dir);
  return dir;
}

std::string TakeArgument(int& argc, char** argv, const char* prefix) {
  std::string value;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      value = argv[i] + std::strlen(prefix);
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  return value;
}

// ---- The reference: the plain work of what the spoiling added -----------------------------------------------------

// What the spoiling added: a file of the spoilt skin folder that the normal one lacks or has with other bytes, and of
// a text the normal one's bytes begin (the options with sections appended) only what follows them.
struct Added {
  fs::path path;
  std::size_t from = 0;  // the bytes before it are the normal skin's
};
std::vector<Added> AddedFiles(const fs::path& normal, const fs::path& spoilt) {
  std::vector<Added> added;
  for (const fs::directory_entry& e : fs::directory_iterator(spoilt)) {
    const fs::path same = normal / e.path().filename();
    const std::string before = fs::exists(same) ? ReadAll(same) : std::string();
    const std::string now = ReadAll(e.path());
    if (!fs::exists(same) || before != now)
      added.push_back({e.path(), now.size() > before.size() && now.starts_with(before) ? before.size() : 0});
  }
  return added;
}

// An options text read as a plain program reads one: each section and its "name=value" lines into a map of
// sections to maps of names to values. Lines are trimmed of blanks and those left empty or starting with ';' are
// skipped, as the skin format reads them; a section written again continues the first, a name written again keeps
// its first value. No chain of parents is followed: that is the loader's own work, which the aim measures.
using PlainOptions = std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;
PlainOptions ReadPlainOptions(std::string_view text) {
  PlainOptions options;
  std::unordered_map<std::string, std::string>* section = nullptr;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      section = &options[std::string(line.substr(1, line.size() - 2))];
    } else if (section) {
      const std::size_t eq = line.find('=');
      section->try_emplace(std::string(line.substr(0, eq)),
                           eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
    }
  }
  return options;
}

// The Mitchell filter (B = C = 1/3), the one the skin's pictures are scaled with for another density.
double Mitchell(double x) {
  x = std::fabs(x);
  if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
  if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
  return 0;
}

// The weights of each of m targets along a side of n pixels on the source pixels from first[target] on: the filter
// centred on the target's place in the source, widened by n / m when shrinking, its weights summing to 1, the pixels
// past an edge the edge's.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};
Taps MitchellTaps(int n, int m) {
  const double scale = std::max(1.0, double(n) / m), support = 2 * scale;
  Taps taps{std::vector<int>(m), std::vector<std::vector<float>>(m)};
  for (int i = 0; i < m; ++i) {
    const double centre = (i + 0.5) * n / m - 0.5;
    const int from = int(std::ceil(centre - support)), to = int(std::floor(centre + support));
    std::vector<double> w;
    for (int j = from; j <= to; ++j) w.push_back(Mitchell((j - centre) / scale));
    const double sum = std::accumulate(w.begin(), w.end(), 0.0);
    // Clamped to the edges by moving the window in and adding the weights past an edge onto the edge's pixel.
    const int count = int(w.size()), first = std::clamp(from, 0, std::max(0, n - count));
    std::vector<float>& weights = taps.weights[i];
    weights.assign(std::min(count, n), 0.0f);
    for (int j = from; j <= to; ++j) weights[std::clamp(j, 0, n - 1) - first] += float(w[j - from] / sum);
    taps.first[i] = first;
  }
  return taps;
}

// W x H pixels of 4 bytes from the w x h Src by the Mitchell filter, across then down, each pass's sums rounded to
// bytes: the plain two-pass resampling an image program does, down a row at a time over whole source rows.
std::vector<unsigned char> ScalePlain(const std::vector<unsigned char>& Src, int w, int h, int W, int H) {
  const Taps across = MitchellTaps(w, W), down = MitchellTaps(h, H);
  const auto byte = [](float v) { return static_cast<unsigned char>(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
  std::vector<unsigned char> rows(std::size_t(W) * h * 4), out(std::size_t(W) * H * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < W; ++x) {
      const unsigned char* p = &Src[(std::size_t(y) * w + across.first[x]) * 4];
      float sum[4] = {};
      for (const float weight : across.weights[x]) {
        for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
        p += 4;
      }
      for (int c = 0; c < 4; ++c) rows[(std::size_t(y) * W + x) * 4 + c] = byte(sum[c]);
    }
  std::vector<float> sum(std::size_t(W) * 4);
  for (int y = 0; y < H; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const unsigned char* row = &rows[std::size_t(down.first[y]) * W * 4];
    for (const float weight : down.weights[y]) {
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += weight * row[i];
      row += std::size_t(W) * 4;
    }
    for (std::size_t i = 0; i < sum.size(); ++i) out[std::size_t(y) * W * 4 + i] = byte(sum[i]);
  }
  return out;
}

// Seconds the added files take to read into memory, each PNG then decoded by libpng (inflated by zlib) into 32-bit
// pixels of its own, as a start keeps each picture, and at another density than 96 pixels per inch scaled to it by
// the same filter as the skin's, plainly (ScalePlain); and added options text read into its sections and keys. The
// pixels and options are let go within the time, as a start's are when the program ends.
double ReferenceWork(const std::vector<Added>& files, int PPI) {
  const auto t0 = Clock::now();
  {
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<PlainOptions> options;
    for (const Added& f : files) {
      const std::string bytes = ReadAll(f.path);
      const std::string name = f.path.filename().string();
      if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".png") == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
          throw std::runtime_error("libpng cannot read " + f.path.string());
        image.format = PNG_FORMAT_BGRA;
        std::vector<unsigned char>& pixels = pictures.emplace_back(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
          throw std::runtime_error("libpng cannot decode " + f.path.string());
        if (PPI != 96) {
          const int w = int(image.width), h = int(image.height);
          pixels = ScalePlain(pixels, w, h, w * PPI / 96, h * PPI / 96);
        }
        benchmark::DoNotOptimize(pixels.data());
      } else {
        benchmark::DoNotOptimize(&options.emplace_back(ReadPlainOptions(std::string_view(bytes).substr(f.from))));
      }
    }
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The plain work timed as the starts are: in a fresh process of this program (--reference=<PPI> --added=<path>@<from>
// ...), whose heap and code are as cold as a start's. Timed warm in this process, after its heap had already grown,
// it would leave out the page faults and cold caches the start's extra pays for the same bytes.
double RunReference(const std::vector<Added>& files, int PPI) {
  std::string command = "'" + gSelf + "' --reference=" + std::to_string(PPI);
  for (const Added& f : files) command += " '--added=" + f.path.string() + "@" + std::to_string(f.from) + "'";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot start " + command);
  double seconds = 0;
  const int read = std::fscanf(p, "%lf", &seconds);
  if (::pclose(p) != 0 || read != 1) throw std::runtime_error("the reference failed: " + command);
  return seconds;
}

int ReferenceOnce(int PPI, int argc, char** argv) {
  std::vector<Added> files;
  for (std::string a; !(a = TakeArgument(argc, argv, "--added=")).empty();) {
    const std::size_t at = a.rfind('@');
    files.push_back({a.substr(0, at), std::stoul(a.substr(at + 1))});
  }
  std::printf("%.9f\n", ReferenceWork(files, PPI));
  return 0;
}

void HostileSkinStart(benchmark::State& state, const Case& c) {
  const fs::path normal = MakeSkins(std::string("normal-") + (c.packed ? "packed" : "folder"), c.packed, nullptr);
  const fs::path hostile = MakeSkins(std::to_string(&c - Cases().data()), c.packed, c.spoil);
  const std::vector<Added> added =
      c.againstReference ? AddedFiles(normal / "Opus", hostile / "Opus") : std::vector<Added>{};
  std::vector<double> normalTimes, hostileTimes, normalPeaks, hostilePeaks, normalManager, hostileManager, reference,
      extraTimes;
  Start last;
  for (auto _ : state) {
    const Start n = RunStart(normal, c.ppi);
    last = RunStart(hostile, c.ppi);
    if (c.againstReference) reference.push_back(RunReference(added, c.ppi));
    if (!n.active) throw std::runtime_error("the normal skin did not load");
    normalTimes.push_back(n.seconds);
    hostileTimes.push_back(last.seconds);
    extraTimes.push_back(last.manager - n.manager);
    normalPeaks.push_back(n.peakMB);
    hostilePeaks.push_back(last.peakMB);
    normalManager.push_back(n.manager);
    hostileManager.push_back(last.manager);
    state.SetIterationTime(n.seconds + last.seconds);
  }
  const double ratio = Median(hostileTimes) / Median(normalTimes);
  const double extra = Median(hostilePeaks) - Median(normalPeaks);
  state.counters["ratio"] = ratio;
  state.counters["extra_mb"] = extra;
  state.counters["aim_mb"] = kMemoryAimMB + c.pictureMB;
  state.counters["hostile_ms"] = Median(hostileTimes) * 1e3;
  state.counters["normal_ms"] = Median(normalTimes) * 1e3;
  state.counters["manager_ratio"] = Median(hostileManager) / Median(normalManager);
  state.counters["loaded"] = last.active;
  state.counters["normal_pixels"] = static_cast<double>(gOpusPixels);
  state.counters["bound_pixels"] = static_cast<double>(skin::PixelBoundAt(skin::kMaxSkinTotalPixels, c.ppi));
  const double aim = kMemoryAimMB + c.pictureMB;
  char startAim[32] = "no aim";
  if (!c.againstReference) {
    std::snprintf(startAim, sizeof startAim, "aim %.1fx, %s", kTimeAim, ratio <= kTimeAim ? "met" : "missed");
  } else {
    const double extraTime = Median(extraTimes), work = Median(reference);
    state.counters["extra_ms"] = extraTime * 1e3;
    state.counters["reference_ms"] = work * 1e3;
    state.counters["extra_ratio"] = extraTime / work;
    // An extra time of none or less is the machine's noise swamping the difference: it meets no aim.
    std::printf("%-44s extra %.2f ms against the plain work's %.2f ms: %.2fx (aim %.1fx, %s)\n", c.name,
                extraTime * 1e3, work * 1e3, extraTime / work, kTimeAim,
                extraTime <= 0                 ? "not measured: the starts varied by more than the extra"
                : extraTime / work <= kTimeAim ? "met"
                                               : "missed");
  }
  std::printf(
      "%-44s %s, %d message(s); start %.1f ms against %.1f ms: %.2fx (%s); peak %+.1f MB "
      "(aim %+.0f MB, %s); the manager's part %.2f ms against %.2f ms\n",
      c.name, last.active ? "loaded" : "refused", last.messages, Median(hostileTimes) * 1e3, Median(normalTimes) * 1e3,
      ratio, startAim, extra, aim, extra <= aim ? "met" : "missed", Median(hostileManager) * 1e3,
      Median(normalManager) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string start = TakeArgument(argc, argv, "--start=");
  if (!start.empty()) return StartOnce(start);
  const std::string reference = TakeArgument(argc, argv, "--reference=");
  if (!reference.empty()) return ReferenceOnce(std::stoi(reference), argc, argv);
  gSelf = fs::read_symlink("/proc/self/exe").string();
  const std::string given = TakeArgument(argc, argv, "--skins=");
  gSkins = given.empty() ? fs::path(gSelf).parent_path() / "../app/skins" : fs::path(given);
  if (!fs::exists(gSkins / "Opus.asz") || !fs::exists(gSkins / "Opus/Options.dat")) {
    std::fprintf(stderr, "no skin Opus (folder and packed file) in %s\n", gSkins.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  testskin::TempDir temp;
  gWork = temp.path();
  gOpusPixels = RunStart(MakeSkins("opus-pixels", false, nullptr)).pixels;
  for (const Case& c : Cases())
    benchmark::RegisterBenchmark((std::string("HostileSkinStart/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { HostileSkinStart(s, c); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(c.againstReference ? kStartsAgainstReference : kStarts);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
