// Loading the packed skin "Opus" the way the program's start-up does (a skin manager made, its skin folder and
// skin name set) against the plain work the same file needs: inflating its entries with zlib and decoding its PNG
// images with libpng, in the same run and alternating, so that both see the same machine. The figure to watch is
// the ratio of the two medians; the aim is a ratio within 3.
// Usage: skin_bench [--skin=<file.asz>] [--write-standin=<folder>] [benchmark flags]
//   --skin            the packed skin to load; by default the build's skins/Opus.asz beside the console program
//                     (../app/skins/Opus.asz from this program), else a stand-in made here.
//   --write-standin   only writes the stand-in as <folder>/Opus.asz (for the start-up figures of app_bench.sh).
#include <benchmark/benchmark.h>
#include <png.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display/headless/headless.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/rtl/strings.h"
#include "platform/win/dialog.h"
#include "skin/engine/LibraryStartup.h"
#include "skin/engine/acSkinPack.h"
#include "skin/engine/sSkinManager.h"
#include "skin/paint/Borders.h"
#include "tests/skin/engine/support/test_skin.h"
#include "tests/skin/paint/support/fake_skin.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kAim = 3.0;

// ---- The stand-in skin -------------------------------------------------------------------------------------------
// Until the build makes the real skin: a packed skin of the same shape, a PNG master bitmap and several dozen
// separate PNG images (borders of 3 to 5 state frames, background textures, glyphs) of the sizes a skin of this kind
// has, with soft gradients, anti-aliased rounded corners and a little grain so that they compress as drawn images do.

std::uint32_t Grain(int x, int y) { return (static_cast<std::uint32_t>(x * 73856093 ^ y * 19349663) >> 7) % 5; }

std::uint32_t Argb(double a, double r, double g, double b) {
  auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// Coverage of a rounded rectangle of w x h with corner radius r at the pixel centre (x, y).
double RoundedCoverage(int x, int y, int w, int h, double r) {
  const double px = x + 0.5, py = y + 0.5;
  const double cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
  return std::clamp(r + 0.5 - std::hypot(px - cx, py - cy), 0.0, 1.0);
}

// Frames of w x h side by side: a rounded, gradient-filled box with a one-pixel outline, lighter in each frame.
std::string BorderImage(int w, int h, int frames, double tone) {
  return testskin::Png32(w * frames, h, [=](int x, int y) {
    const int f = x / w, fx = x % w;
    const double outer = RoundedCoverage(fx, y, w, h, 5), inner = RoundedCoverage(fx - 1, y - 1, w - 2, h - 2, 4);
    const double t = double(y) / h, lift = 18.0 * f;
    const double fill = tone + lift + 30 * (1 - t), line = tone - 60 + lift;
    const double v = inner * fill + (1 - inner) * line;
    return Argb(255 * outer, v - 20, v - 5, v + 15 + Grain(x, y));
  });
}

std::string TextureImage(int w, int h, double tone) {
  return testskin::Png32(w, h, [=](int x, int y) {
    const double v = tone + 24.0 * y / h - 10.0 * x / w + Grain(x, y);
    return Argb(255, v - 8, v, v + 10);
  });
}

// Frames of s x s: a soft disc (a check mark, a radio dot, a caption button glyph stand in for each other).
std::string GlyphImage(int s, int frames) {
  return testskin::Png32(s * frames, s, [=](int x, int y) {
    const double c = (s - 1) / 2.0, d = std::hypot(x % s - c, y - c);
    const double a = std::clamp(s * 0.35 - d, 0.0, 1.0);
    return Argb(255 * a, 40 + 30 * (x / s), 90, 160);
  });
}

testskin::Skin StandInSkin() {
  testskin::Skin s;
  std::string options =
      "[GLOBALINFO]\r\nVERSION=14.00\r\nAUTHOR=Benchmark\r\nDESCRIPTION=Stand-in of the packed skin\r\n"
      "MASTERBITMAP=Master.png\r\nCOLOR=15790320\r\nFONTCOLOR=2105376\r\nBORDERCOLOR=10526880\r\nTITLEHEIGHT=30\r\n"
      "BOXCHECKED=!BoxChecked.png!3!0!2\r\nBOXUNCHECKED=!BoxUnchecked.png!3!0!2\r\nBOXGRAYED=!BoxGrayed.png!3!0!2\r\n"
      "RADIOCHECKED=!RadioChecked.png!3!0!2\r\nRADIOUNCHECKED=!RadioUnchecked.png!3!0!2\r\n";
  s.files.push_back({"Master.png", TextureImage(256, 256, 200)});
  for (const char* glyph : {"BoxChecked", "BoxUnchecked", "BoxGrayed", "RadioChecked", "RadioUnchecked"})
    s.files.push_back({std::string(glyph) + ".png", GlyphImage(16, 3)});

  struct Section {
    const char* name;
    int w, h, frames, texture;  // the frame size of the border image; texture: the side of a background, 0 none
  };
  static const Section sections[] = {
      {"FORM", 64, 64, 2, 256},
      {"FORMTITLE", 96, 30, 2, 128},
      {"DIALOG", 64, 64, 2, 256},
      {"BUTTON", 48, 26, 4, 0},
      {"BUTTON_BIG", 64, 40, 4, 0},
      {"SPEEDBUTTON", 32, 26, 4, 0},
      {"TOOLBUTTON", 32, 32, 4, 0},
      {"EDIT", 32, 24, 3, 0},
      {"ALPHAEDIT", 32, 24, 3, 0},
      {"COMBOBOX", 48, 24, 3, 0},
      {"COMBOBTN", 20, 24, 3, 0},
      {"UPDOWN", 18, 12, 3, 0},
      {"CHECKBOX", 24, 24, 3, 0},
      {"GROUPBOX", 48, 48, 1, 0},
      {"PANEL", 48, 48, 1, 128},
      {"PANEL_LOW", 48, 48, 1, 0},
      {"PAGECONTROL", 64, 64, 1, 128},
      {"TABTOP", 48, 28, 4, 0},
      {"TABBOTTOM", 48, 28, 4, 0},
      {"TABLEFT", 28, 48, 4, 0},
      {"TABRIGHT", 28, 48, 4, 0},
      {"SCROLLBAR1H", 40, 16, 3, 0},
      {"SCROLLBAR1V", 16, 40, 3, 0},
      {"SCROLLSLIDERH", 40, 16, 3, 0},
      {"SCROLLSLIDERV", 16, 40, 3, 0},
      {"SCROLLBTNLEFT", 16, 16, 3, 0},
      {"SCROLLBTNRIGHT", 16, 16, 3, 0},
      {"SCROLLBTNTOP", 16, 16, 3, 0},
      {"SCROLLBTNBOTTOM", 16, 16, 3, 0},
      {"STATUSBAR", 64, 24, 1, 64},
      {"TOOLBAR", 64, 32, 1, 64},
      {"MAINMENU", 64, 24, 1, 0},
      {"MENUITEM", 64, 24, 3, 0},
      {"MENULINE", 64, 6, 1, 0},
      {"HINT", 48, 32, 1, 0},
      {"SELECTION", 32, 20, 3, 0},
      {"COLHEADER", 48, 24, 3, 0},
      {"GRIDCELL", 32, 20, 3, 0},
      {"PROGRESSH", 48, 18, 2, 0},
      {"PROGRESSV", 18, 48, 2, 0},
      {"TRACKBAR", 40, 24, 3, 0},
      {"SPLITTER", 8, 40, 3, 0},
  };
  int i = 0;
  for (const Section& sec : sections) {
    const std::string name = sec.name, file = name + ".png";
    s.files.push_back({file, BorderImage(sec.w, sec.h, sec.frames, 150 + 2 * (i++ % 30))});
    options += "[" + name + "]\r\nSTATES=" + std::to_string(std::min(sec.frames, 3)) +
               "\r\nCOLOR=15790320\r\nHOTCOLOR=16777215\r\nFONTCOLOR=2105376\r\n";
    options += "BORDERSMASK=!" + file + "!" + std::to_string(sec.frames) + "!0!0!0005!0005!0005!0005!1\r\n";
    if (sec.texture) {
      const std::string texture = name + "_BG.png";
      s.files.push_back({texture, TextureImage(sec.texture, sec.texture, 210)});
      options += "PATTERN=!" + texture + "!1!0!1\r\n";
    }
  }
  for (const char* glyph : {"Close", "Maximize", "Minimize", "Restore", "Help", "SysMenu"}) {
    const std::string file = std::string(glyph) + ".png";
    s.files.push_back({file, GlyphImage(24, 3)});
    options += "[" + std::string(glyph) + "GLYPH]\r\nGLYPH=!" + file + "!3!0!2\r\n";
  }
  s.options = options;
  return s;
}

// ---- The reference: zlib and libpng --------------------------------------------------------------------------------

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::uint32_t LE32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

bool IsPng(const std::string& name) {
  return name.size() > 4 && strncasecmp(name.c_str() + name.size() - 4, ".png", 4) == 0;
}

struct ReferenceTimes {
  double inflate = 0, decode = 0;  // seconds
  int entries = 0, images = 0;
};

// Reads the file, inflates every entry into its own buffer, then decodes every PNG entry into 32-bit pixels.
ReferenceTimes Reference(const fs::path& path) {
  ReferenceTimes t;
  const auto t0 = Clock::now();
  const std::string file = ReadWhole(path);
  const auto* data = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 8 || std::memcmp(data, "ASzf", 4) != 0) throw std::runtime_error("not a packed skin");
  const std::uint32_t count = LE32(data + 4);
  size_t pos = 8;
  std::vector<std::pair<std::string, std::vector<unsigned char>>> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (file.size() - pos < 4 || LE32(data + pos) > file.size() - pos - 8) throw std::runtime_error("damaged entry");
    const std::uint32_t nameLength = LE32(data + pos);
    std::string name(file, pos + 4, nameLength);
    pos += 4 + nameLength;
    std::vector<unsigned char> out(std::min<std::uint32_t>(LE32(data + pos), 256u << 20));
    pos += 4;
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(data + pos);
    z.avail_in = static_cast<uInt>(file.size() - pos);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    pos += z.total_in;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("entry does not inflate: " + name);
    entries.emplace_back(std::move(name), std::move(out));
  }
  const auto t1 = Clock::now();
  std::vector<unsigned char> pixels;
  for (const auto& [name, bytes] : entries) {
    if (!IsPng(name)) continue;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
      throw std::runtime_error("libpng cannot read " + name);
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      throw std::runtime_error("libpng cannot decode " + name);
    benchmark::DoNotOptimize(pixels.data());
    ++t.images;
  }
  const auto t2 = Clock::now();
  t.inflate = std::chrono::duration<double>(t1 - t0).count();
  t.decode = std::chrono::duration<double>(t2 - t1).count();
  t.entries = static_cast<int>(entries.size());
  return t;
}

// ---- The engine ---------------------------------------------------------------------------------------------------

fs::path gSkinFile;    // the packed skin measured
fs::path gSkinFolder;  // a folder holding only it, as "Opus.asz", so that the manager loads the packed form
std::vector<std::u16string> gDialogs;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Result {
  double engine = 0, reader = 0, reference = 0, inflate = 0, decode = 0;  // medians in seconds
  int entries = 0, images = 0;
};
Result gResult;

// Start-up's path: the manager made, its skin folder and skin name set (it is active from the start).
double ManagerLoad() {
  const auto t0 = Clock::now();
  auto* manager = rtl::CreateObject<skin::TsSkinManager>(nullptr);
  manager->SetSkinDirectory(rtl::Utf8ToString(gSkinFolder.string()));
  manager->SetSkinName(u"Opus");
  const auto t1 = Clock::now();
  const bool active = manager->IsActive();
  manager->Free();
  forms::Application->ProcessMessages();
  if (!active) throw std::runtime_error("the skin manager did not take the skin");
  return std::chrono::duration<double>(t1 - t0).count();
}

double PackedReader() {
  const auto t0 = Clock::now();
  skin::TacSkinConvertor* convertor = nullptr;
  skin::LoadPackedSkinFile(rtl::Utf8ToString(gSkinFile.string()), convertor);
  const auto t1 = Clock::now();
  delete convertor;
  return std::chrono::duration<double>(t1 - t0).count();
}

void SkinLoadAgainstZlibLibpng(benchmark::State& state) {
  std::vector<double> engine, reader, reference, inflate, decode;
  ReferenceTimes last;
  for (auto _ : state) {
    const double e = ManagerLoad(), p = PackedReader();
    last = Reference(gSkinFile);
    engine.push_back(e);
    reader.push_back(p);
    inflate.push_back(last.inflate);
    decode.push_back(last.decode);
    reference.push_back(last.inflate + last.decode);
    state.SetIterationTime(e + p + last.inflate + last.decode);
  }
  gResult = {Median(engine), Median(reader), Median(reference), Median(inflate),
             Median(decode), last.entries,   last.images};
  state.counters["engine_ms"] = gResult.engine * 1e3;
  state.counters["zlib_libpng_ms"] = gResult.reference * 1e3;
  state.counters["ratio"] = gResult.engine / gResult.reference;
}
BENCHMARK(SkinLoadAgainstZlibLibpng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// A colour change with the skin loaded, against the first load of the same skin, in the same run and alternating:
// a fresh manager's load, then a hue change (or a brightness change) on a loaded manager. The aim is a ratio of
// the medians (change / first load) within 1.5.
constexpr double kColourAim = 1.5;
struct ColourResult {
  double change = 0, load = 0;
};
ColourResult gHue, gBrightness;

template <class Change>
void ColourChangeAgainstFirstLoad(benchmark::State& state, ColourResult& result, Change change) {
  std::vector<double> changes, loads;
  auto* manager = rtl::CreateObject<skin::TsSkinManager>(nullptr);
  manager->SetSkinDirectory(rtl::Utf8ToString(gSkinFolder.string()));
  manager->SetSkinName(u"Opus");
  int step = 0;
  for (auto _ : state) {
    const double load = ManagerLoad();
    const auto t0 = Clock::now();
    change(manager, ++step % 2 ? 30 : -30);  // each step a real change: the value alternates
    const double c = std::chrono::duration<double>(Clock::now() - t0).count();
    forms::Application->ProcessMessages();
    if (!manager->IsActive()) throw std::runtime_error("the skin manager lost the skin on a colour change");
    changes.push_back(c);
    loads.push_back(load);
    state.SetIterationTime(c + load);
  }
  manager->Free();
  result = {Median(changes), Median(loads)};
  state.counters["change_ms"] = result.change * 1e3;
  state.counters["first_load_ms"] = result.load * 1e3;
  state.counters["ratio"] = result.change / result.load;
}

void HueChangeAgainstFirstLoad(benchmark::State& state) {
  ColourChangeAgainstFirstLoad(state, gHue, [](skin::TsSkinManager* m, int v) { m->SetHueOffset(v); });
}
BENCHMARK(HueChangeAgainstFirstLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BrightnessChangeAgainstFirstLoad(benchmark::State& state) {
  ColourChangeAgainstFirstLoad(state, gBrightness, [](skin::TsSkinManager* m, int v) { m->SetBrightness(v); });
}
BENCHMARK(BrightnessChangeAgainstFirstLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// A section background with a two-point vertical gradient and 20 % transparency (painted with alpha) against an
// opaque section without a gradient (a plain fill), both over the same 300 x 200, alternating. No aim: the figure
// to watch is the ratio of the medians (gradient / plain).
double gGradientRatio = 0;

void GradientAlphaAgainstPlainFill(benchmark::State& state) {
  testskinpaint::FakeSkin skin;
  skin::TsGenState plain;
  plain.Color = 0x30A060;
  skin::TsGenState gradient = plain;
  gradient.Transparency = 20;
  gradient.GradientPercent = 100;
  skin::TsGradPoint top, bottom;
  top.Color.C = 0xF0E0D0;
  bottom.Index = 1;
  bottom.Color.C = 0x805030;
  bottom.Percent = 100;
  gradient.GradientArray = {top, bottom};
  const int withGradient = skin.AddSection(gradient), without = skin.AddSection(plain);
  const skin::TRect r{0, 0, 300, 200};
  std::unique_ptr<forms::TBitmap> bmp(skin::NewBitmap32(300, 200));
  std::vector<double> grad, fill;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    skin::PaintSectionBgAlpha(withGradient, 0, r, 0xFF00FF, &skin.data, bmp.get());
    const auto t1 = Clock::now();
    skin::PaintSectionBgAlpha(without, 0, r, 0xFF00FF, &skin.data, bmp.get());
    const auto t2 = Clock::now();
    grad.push_back(std::chrono::duration<double>(t1 - t0).count());
    fill.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(grad.back() + fill.back());
  }
  gGradientRatio = Median(grad) / Median(fill);
  state.counters["gradient_us"] = Median(grad) * 1e6;
  state.counters["plain_us"] = Median(fill) * 1e6;
  state.counters["ratio"] = gGradientRatio;
}
BENCHMARK(GradientAlphaAgainstPlainFill)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

// Takes and removes our own arguments; the rest go to the benchmark library.
std::string TakeArgument(int& argc, char** argv, const std::string& prefix) {
  std::string value;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      break;
    }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string given = TakeArgument(argc, argv, "--skin=");
  const std::string standinOut = TakeArgument(argc, argv, "--write-standin=");
  if (!standinOut.empty()) {
    testskin::WriteFile(standinOut + "/Opus.asz", testskin::Pack(StandInSkin()));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  testskin::TempDir temp;
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "../app/skins/Opus.asz";
  std::string kind;
  if (!given.empty()) {
    gSkinFile = given;
    kind = "given";
  } else if (fs::exists(beside)) {
    gSkinFile = fs::canonical(beside);
    kind = "the build's";
  } else {
    gSkinFile = fs::path(temp.path()) / "standin.asz";
    testskin::WriteFile(gSkinFile.string(), testskin::Pack(StandInSkin()));
    kind = "stand-in";
  }
  if (!fs::exists(gSkinFile)) {
    std::fprintf(stderr, "no packed skin at %s\n", gSkinFile.c_str());
    return 1;
  }
  gSkinFolder = fs::path(temp.path()) / "skins";
  fs::create_directories(gSkinFolder);
  fs::copy_file(gSkinFile, gSkinFolder / "Opus.asz");
  std::printf("packed skin (%s): %s, %ju bytes\n", kind.c_str(), gSkinFile.c_str(),
              static_cast<std::uintmax_t>(fs::file_size(gSkinFile)));

  display::Headless();
  forms::Application->Initialize();
  // A message from the load (a damaged file, a version notice) is counted, not shown: it would wait for a person.
  forms::SetMessageDlgHook([](forms::TForm*, const rtl::String& Msg, forms::TMsgDlgType, forms::TMsgDlgButtons) {
    gDialogs.push_back(Msg);
    return 1;
  });
  win::SetMessageBoxHook([](const win::MessageBoxRequest& r) {
    gDialogs.push_back(r.text);
    return 1;
  });
  skin::StartSkinLibrary();
  benchmark::RunSpecifiedBenchmarks();
  skin::StopSkinLibrary();
  benchmark::Shutdown();

  for (const auto& d : gDialogs) std::printf("message during the load: %s\n", rtl::StringToUtf8(d).c_str());
  for (const auto& [name, c] : {std::pair{"hue", gHue}, std::pair{"brightness", gBrightness}})
    if (c.load > 0)
      std::printf("%s change %.2f ms   first load %.2f ms   ratio: %.2f   aim: within %.1fx (%s)\n", name,
                  c.change * 1e3, c.load * 1e3, c.change / c.load, kColourAim,
                  c.change / c.load <= kColourAim ? "met" : "missed");
  if (gGradientRatio > 0)
    std::printf("section background with an alpha gradient against a plain fill, 300 x 200: ratio: %.2f\n",
                gGradientRatio);
  const Result& r = gResult;
  if (r.reference > 0) {
    std::printf("entries: %d, PNG images: %d\n", r.entries, r.images);
    std::printf("packed reader %.2f ms   zlib inflate of the same entries %.2f ms   ratio: %.2f\n", r.reader * 1e3,
                r.inflate * 1e3, r.reader / r.inflate);
    std::printf("libpng decode of the PNG images %.2f ms\n", r.decode * 1e3);
    const double ratio = r.engine / r.reference;
    std::printf("skin load (manager) %.2f ms   zlib + libpng %.2f ms   ratio: %.2f   aim: within %.0fx (%s)\n",
                r.engine * 1e3, r.reference * 1e3, ratio, kAim, ratio <= kAim ? "met" : "missed");
  }
  return gDialogs.empty() ? 0 : 1;
}
